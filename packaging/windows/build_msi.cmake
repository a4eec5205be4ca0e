# Builds the Windows Installer package from kestrum.wxs.in with wixl and
# msibuild (msitools), in CMake's script mode:
#   cmake -D WXS=kestrum.wxs.in -D FILES=<folder> -D OUTPUT=<file.msi>
#         -D VERSION=<a.b.c.d> -D WIXL=<wixl> -D MSIBUILD=<msibuild> -P build_msi.cmake
# FILES holds kestrum.exe, the DLLs, kestrum.ico and the notices (wixl takes
# sources relative to its working folder only). VERSION is the project's; the
# package's product version is made from it below. The tests build a later version the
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
# Windows Installer compares the first three fields of a product version
# only (a.b.c, at most 255.255.65535): 1.0.0.2 over 1.0.0.3 would replace it
# without a word. The project's a.b.c.d becomes a.b.(1000 c + d), so every
# project version has a product version of its own, in the same order:
# 1.0.0.2 -> 1.0.2, 1.0.1.0 -> 1.0.1000. The files keep a.b.c.d.
string(REPLACE "." ";" fields "${VERSION}")
list(GET fields 0 major)
list(GET fields 1 minor)
list(GET fields 2 patch)
list(GET fields 3 tweak)
math(EXPR build "${patch} * 1000 + ${tweak}")
if(major GREATER 255 OR minor GREATER 255 OR tweak GREATER 999 OR build GREATER 65535)
    message(FATAL_ERROR "build_msi.cmake: VERSION '${VERSION}' has no product version: a and b go to 255, "
                        "d to 999, 1000 c + d to 65535")
endif()
set(msi_version "${major}.${minor}.${build}")
set(PROJECT_VERSION "${msi_version}")
set(FILE_VERSION "${VERSION}")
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
    -D Notices=third-party-notices.txt
    "${wxs}")
# wixl's MajorUpgrade stops below this version; with the maximum included
# (msidbUpgradeAttributesVersionMaxInclusive, 512, beside MigrateFeatures, 1)
# a package built again at the same version replaces the one installed
# instead of installing beside it. wixl 0.101 leaves the File table's
# versions empty: the program and its DLLs carry the project's (their version
# blocks, res/version_block.rc.in), in the language of those blocks.
# A versioned file is compared by version, so it has no hash (MsiFileHash is
# for unversioned files only). One DELETE a row: msibuild's skips rows when
# one statement deletes several.
set(versioned "")
set(unhash "")
foreach(file kestrum.exe libkestrum_com.dll libkestrum_kernel.dll libkestrum_virtual_output.dll)
    if(versioned)
        string(APPEND versioned " OR ")
    endif()
    string(APPEND versioned "`File` = '${file}'")
    list(APPEND unhash -q "DELETE FROM `MsiFileHash` WHERE `File_` = '${file}'")
endforeach()
run("${MSIBUILD}" "${partial}"
    -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${msi_version}', 513, 'WIX_UPGRADE_DETECTED')"
    -q "UPDATE `File` SET `Version` = '${FILE_VERSION}', `Language` = '1033' WHERE ${versioned}"
    ${unhash})
file(RENAME "${partial}" "${OUTPUT}")
