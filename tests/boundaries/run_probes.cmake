# Builds each include probe and checks the outcome: SEEN probes compile,
# HIDDEN probes fail because exactly their header is not found.
set(failures 0)
foreach(probe IN LISTS PROBES)
    string(REPLACE "|" ";" fields "${probe}")
    list(GET fields 0 name)
    list(GET fields 1 header)
    list(GET fields 2 expect)
    execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${name}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(expect STREQUAL "SEEN")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: <${header}> should be visible, but the probe failed:\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    else()
        # gcc: "<header>: No such file or directory"; clang: "'<header>' file not found"
        string(FIND "${output}" "${header}: No such file or directory" missing)
        if(missing EQUAL -1)
            string(FIND "${output}" "'${header}' file not found" missing)
        endif()
        if(result EQUAL 0)
            message(SEND_ERROR "${name}: <${header}> is reachable, but must not be")
            math(EXPR failures "${failures} + 1")
        elseif(missing EQUAL -1)
            message(SEND_ERROR "${name}: the probe failed for another reason than <${header}>:\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} include boundary probe(s) failed")
endif()
list(LENGTH PROBES count)
message(STATUS "${count} include boundary probes hold")
