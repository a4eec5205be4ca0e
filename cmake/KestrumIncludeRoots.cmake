# Include roots that hold only what a target may see.
#
# Every source includes by its path from the top of the tree
# ("signal/wipe.h", "platform/com/com.h"). Exporting the top of the tree would
# let any target reach any folder, so instead each target gets a folder of its
# own in the build tree with symbolic links to just the source folders (or
# single headers) it owns. Its users see those and what its own dependencies
# export; an include that points the wrong way fails to compile.
#
#   kestrum_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...)
#
# <path> is relative to the top of the source tree. A target may call this
# once per scope; PUBLIC and PRIVATE roots are kept apart.
function(kestrum_include_root target scope)
    string(TOLOWER "${scope}" scope_name)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${target}/${scope_name})
    foreach(path IN LISTS ARGN)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
            message(FATAL_ERROR "kestrum_include_root(${target}): ${path} does not exist")
        endif()
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
