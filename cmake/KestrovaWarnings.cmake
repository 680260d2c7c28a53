# Compiler warnings. Warnings from JUCE are JUCE's: its headers are included as system headers and
# its module sources, compiled inside our targets, build silently. Our own sources build with
# -Wall -Wextra -Wshadow, as errors with KESTROVA_WARNINGS_AS_ERRORS (the test command). The flags
# are set on our source files rather than on the targets, so that switching the option recompiles
# our files only, never JUCE's modules.
# Include this file after every target is defined.

option(KESTROVA_WARNINGS_AS_ERRORS "Treat warnings in Kestrova's own sources as errors" OFF)

set(KESTROVA_WARNING_FLAGS -Wall -Wextra -Wshadow)
if(KESTROVA_WARNINGS_AS_ERRORS)
    list(APPEND KESTROVA_WARNING_FLAGS -Werror)
endif()

# Lists the directory and every directory below it.
function(kestrova_directories_below directory result)
    set(directories "${directory}")
    get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        kestrova_directories_below("${child}" below)
        list(APPEND directories ${below})
    endforeach()
    set(${result} ${directories} PARENT_SCOPE)
endfunction()

if(DEFINED JUCE_MODULES_DIR)
    # Every JUCE module's include folder (the VST3 and LV2 SDKs' among them) is a system folder for
    # every target of ours, also where a target takes the folders over from another.
    add_library(kestrova_juce_system_headers INTERFACE)
    get_property(juce_modules GLOBAL PROPERTY _juce_module_names)
    foreach(module IN LISTS juce_modules ITEMS juce_vst3_headers juce_lilv_headers)
        if(TARGET ${module})
            get_target_property(folders ${module} INTERFACE_INCLUDE_DIRECTORIES)
            if(folders)
                set_property(TARGET kestrova_juce_system_headers APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${folders})
            endif()
        endif()
    endforeach()
    # A module's sources are the files at the top of its folder.
    file(GLOB juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
endif()

kestrova_directories_below("${PROJECT_SOURCE_DIR}" kestrova_directories)
foreach(directory IN LISTS kestrova_directories)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    set(own_sources "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        if(TARGET kestrova_juce_system_headers)
            target_link_libraries(${target} PRIVATE kestrova_juce_system_headers)
        endif()
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${directory}")
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE in_project)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
            if(source MATCHES "\\.(c|cc|cpp)$" AND in_project AND NOT generated)
                list(APPEND own_sources "${source}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES own_sources)
    if(own_sources)
        set_property(SOURCE ${own_sources} DIRECTORY "${directory}"
            APPEND PROPERTY COMPILE_OPTIONS ${KESTROVA_WARNING_FLAGS})
    endif()
    if(juce_module_sources)
        set_property(SOURCE ${juce_module_sources} DIRECTORY "${directory}" APPEND PROPERTY COMPILE_OPTIONS -w)
    endif()
endforeach()
