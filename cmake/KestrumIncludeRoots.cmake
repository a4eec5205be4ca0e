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
#
# A folder exported PUBLIC or INTERFACE leaves out its private headers: a
# shim that sees the system's own headers (*_shim.h) and a backend's
# implementation (*_impl_*.h). The target that owns them names the folder
# PRIVATE as well to see them.
function(kestrum_include_root target scope)
    string(TOLOWER "${scope}" scope_name)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${target}/${scope_name})
    foreach(path IN LISTS ARGN)
        set(source ${PROJECT_SOURCE_DIR}/${path})
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "kestrum_include_root(${target}): ${path} does not exist")
        endif()
        # A link left by an earlier configuration: a folder of links may
        # replace it, and must not be made inside the source folder.
        if(IS_SYMLINK ${root}/${path})
            file(REMOVE ${root}/${path})
        endif()
        if(IS_DIRECTORY ${source} AND NOT scope_name STREQUAL "private")
            file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
            file(REMOVE_RECURSE ${root}/${path})
            foreach(file IN LISTS files)
                get_filename_component(name ${file} NAME)
                if(name MATCHES "_shim\\.h$" OR name MATCHES "_impl_.*\\.h$")
                    continue()
                endif()
                get_filename_component(parent ${root}/${path}/${file} DIRECTORY)
                file(MAKE_DIRECTORY ${parent})
                file(CREATE_LINK ${source}/${file} ${root}/${path}/${file} SYMBOLIC)
            endforeach()
        else()
            get_filename_component(parent ${root}/${path} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${source} ${root}/${path} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
