# The notices of the runtime that the mingw-w64 build links statically into
# every binary (cmake/mingw-w64.cmake), for the ZIP and the MSI: a preamble
# naming what is linked, then the licence texts from the Debian packages the
# compiler came from, so they match the toolchain that built the files.
# Sets KESTRUM_NOTICES to the file made.
set(notices_gcc_copyright /usr/share/doc/gcc-mingw-w64-base/copyright)
set(notices_mingw_copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright)
set(notices_gpl /usr/share/common-licenses/GPL-3)
foreach(source notices_gcc_copyright notices_mingw_copyright notices_gpl)
    if(NOT EXISTS ${${source}})
        message(FATAL_ERROR "${${source}} is missing: the Windows packages need the runtime's licence texts "
                            "(gcc-mingw-w64-base, mingw-w64-x86-64-dev, base-files)")
    endif()
endforeach()

file(READ ${notices_gcc_copyright} gcc_copyright)
string(FIND "${gcc_copyright}" "The following runtime libraries are licensed" exception_start)
string(FIND "${gcc_copyright}" "requirements of the license of GCC." exception_end)
if(exception_start LESS 0 OR exception_end LESS exception_start)
    message(FATAL_ERROR "${notices_gcc_copyright} holds no GCC Runtime Library Exception")
endif()
math(EXPR exception_length "${exception_end} + 35 - ${exception_start}")
string(SUBSTRING "${gcc_copyright}" ${exception_start} ${exception_length} gcc_exception)

set(KESTRUM_GCC_VERSION ${CMAKE_CXX_COMPILER_VERSION})
execute_process(COMMAND dpkg-query -W -f=\${Version} mingw-w64-x86-64-dev
    OUTPUT_VARIABLE KESTRUM_MINGW_VERSION ERROR_QUIET)
configure_file(${CMAKE_CURRENT_LIST_DIR}/third-party-notices.txt.in ${CMAKE_CURRENT_BINARY_DIR}/notices-preamble.txt
    @ONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/notices-preamble.txt preamble)
file(READ ${notices_gpl} gpl)
file(READ ${notices_mingw_copyright} mingw_copyright)
set(KESTRUM_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/third-party-notices.txt)
set(rule "\n\n==============================================================================\n")
string(CONCAT content "${preamble}${rule}1. The GCC runtime (from ${notices_gcc_copyright})\n\n${gcc_exception}"
    "${rule}2. The GNU General Public License version 3 (${notices_gpl})\n\n${gpl}"
    "${rule}3. mingw-w64: its C runtime and winpthreads (${notices_mingw_copyright})\n\n${mingw_copyright}")
# Windows line ends; written only when changed, so the MSI is not made again
# on every configure.
string(REPLACE "\n" "\r\n" content "${content}")
set(previous "")
if(EXISTS ${KESTRUM_NOTICES})
    file(READ ${KESTRUM_NOTICES} previous)
endif()
if(NOT previous STREQUAL content)
    file(WRITE ${KESTRUM_NOTICES} "${content}")
endif()
