# Builds the Windows Installer package from kestrum.wxs.in with wixl and
# msibuild (msitools), in CMake's script mode:
#   cmake -D WXS=kestrum.wxs.in -D FILES=<folder> -D OUTPUT=<file.msi>
#         -D VERSION=<a.b.c.d> -D WIXL=<wixl> -D MSIBUILD=<msibuild> -P build_msi.cmake
# FILES holds kestrum.exe, the DLLs and kestrum.ico (wixl takes sources
# relative to its working folder only). The tests build a later version the
# same way to check that it replaces this one.
foreach(variable WXS FILES OUTPUT VERSION WIXL MSIBUILD)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "build_msi.cmake: -D ${variable}=... is missing")
    endif()
endforeach()
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "build_msi.cmake: VERSION '${VERSION}' is not a.b.c.d")
endif()
file(READ "${WXS}" text)
if(NOT text MATCHES "UpgradeCode=\"([0-9A-F-]+)\"")
    message(FATAL_ERROR "build_msi.cmake: ${WXS} names no upgrade code")
endif()
set(upgrade_code "{${CMAKE_MATCH_1}}")
set(PROJECT_VERSION "${VERSION}")
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
set(wxs "${output_dir}/kestrum-${VERSION}.wxs")
set(partial "${OUTPUT}.partial")
configure_file("${WXS}" "${wxs}" @ONLY)

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${FILES}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(REMOVE "${partial}")
        message(FATAL_ERROR "build_msi.cmake: failed (${status}): ${ARGN}")
    endif()
endfunction()

file(REMOVE "${partial}")
run("${WIXL}" --arch x64 -o "${partial}"
    -D Program=kestrum.exe
    -D ComLibrary=libkestrum_com.dll
    -D KernelLibrary=libkestrum_kernel.dll
    -D VirtualOutput=libkestrum_virtual_output.dll
    -D Icon=kestrum.ico
    "${wxs}")
# wixl's MajorUpgrade stops below this version, and Windows Installer
# compares three fields only, so 1.0.0.3 would not replace 1.0.0.2. With the
# maximum included (msidbUpgradeAttributesVersionMaxInclusive, 512, beside
# MigrateFeatures, 1) any package of the same three fields replaces the older.
run("${MSIBUILD}" "${partial}"
    -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')")
file(RENAME "${partial}" "${OUTPUT}")
