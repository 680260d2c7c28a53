# Most of the time that one of our sources takes to compile goes into JUCE's headers (and in a test,
# GoogleTest's), parsed again for every source. The targets below compile their own sources as one
# translation unit: a generated source that includes them by paths relative to itself, so that it
# reads the same in every clone and build folder and ccache finds it again (tools/ci/ccache.sh).
# Their warnings are those of every source of ours. JUCE's module sources, generated sources and
# sources with settings of their own stay separate. (A precompiled header instead saves less than it
# costs here: GCC writes some 280 MB for JUCE's headers, per target.)
# Include this file after every target is defined, and after KestrovaWarnings.cmake.

# kestrova_compile_together(TARGET...): each target that exists.
function(kestrova_compile_together)
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(directory ${target} SOURCE_DIR)
        get_target_property(binary_directory ${target} BINARY_DIR)
        get_target_property(sources ${target} SOURCES)
        set(together "${binary_directory}/${target}-together.cpp")
        set(includes "")
        set(kept "")
        foreach(source IN LISTS sources)
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${directory}")
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_project)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
            get_source_file_property(options "${path}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
            get_source_file_property(definitions "${path}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
            get_source_file_property(folders "${path}" TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
            set(own_settings FALSE)
            if(NOT "${options}" STREQUAL "${KESTROVA_WARNING_FLAGS}" OR definitions OR folders)
                set(own_settings TRUE)
            endif()
            if(path MATCHES "\\.cpp$" AND in_project AND NOT generated AND NOT own_settings)
                file(RELATIVE_PATH relative "${binary_directory}" "${path}")
                string(APPEND includes "#include \"${relative}\"\n")
            else()
                list(APPEND kept "${source}")
            endif()
        endforeach()
        file(GENERATE OUTPUT "${together}" CONTENT "${includes}")
        set_property(TARGET ${target} PROPERTY SOURCES ${kept} "${together}")
        set_property(SOURCE "${together}" TARGET_DIRECTORY ${target}
            APPEND PROPERTY COMPILE_OPTIONS ${KESTROVA_WARNING_FLAGS})
    endforeach()
endfunction()

kestrova_compile_together(Kestrova Kestrova_CLAP kestrova_render kestrova_testhost
    processor_tests render_tests host_tests editor_tests panel_tests stress_tests)
