# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes the .deb: sets
# the package's Depends from what dpkg-shlibdeps reads off the binaries
# (KESTRUM_DEB_BINARIES; the private libraries beside them in
# KESTRUM_DEB_PRIVATE_DIR are the package's own and give no dependency).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
find_program(KESTRUM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT KESTRUM_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (package dpkg-dev: scripts/install-deps.sh --test)")
endif()
# dpkg-shlibdeps wants to run in a source package's folder.
string(RANDOM LENGTH 8 suffix)
set(work "${CPACK_PACKAGE_DIRECTORY}/kestrum-shlibdeps-${suffix}")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(
    COMMAND ${KESTRUM_DPKG_SHLIBDEPS} --ignore-missing-info -O "-l${KESTRUM_DEB_PRIVATE_DIR}" ${KESTRUM_DEB_BINARIES}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE substvars
    ERROR_VARIABLE problems)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${problems}")
endif()
if(NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps named no dependency: ${substvars}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
