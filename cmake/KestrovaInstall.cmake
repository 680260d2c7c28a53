# Installation and the Debian package. One build tree serves both kinds of install:
#   cmake --install <build>                                  this user: ~/.vst3, ~/.lv2 and ~/.clap
#   cmake --install <build> --component system --prefix /usr  everyone: /usr/lib/vst3, /usr/lib/lv2,
#                                                            /usr/lib/clap, the programs in /usr/bin
#                                                            and the VST3 presets in /usr/share/vst3
# The system component is never part of a plain install, and it is what the .deb holds.

set(KESTROVA_ARTEFACTS "${CMAKE_BINARY_DIR}/Kestrova_artefacts/$<CONFIG>")

# The per-user folders that Linux hosts scan.
set(KESTROVA_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Per-user install folder of the VST3 bundle")
set(KESTROVA_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Per-user install folder of the LV2 bundle")
set(KESTROVA_CLAP_INSTALL_DIR "$ENV{HOME}/.clap" CACHE PATH "Per-user install folder of the CLAP plug-in")

install(DIRECTORY "${KESTROVA_ARTEFACTS}/VST3/Kestrova.vst3"
    DESTINATION "${KESTROVA_VST3_INSTALL_DIR}"
    COMPONENT plugin
    USE_SOURCE_PERMISSIONS)
# The factory .vstpreset files, where VST3 hosts look for a plug-in's presets: a folder per
# company and plug-in under ~/.vst3/presets (and /usr/share/vst3/presets below). A cross build
# makes none (tools/presets).
set(KESTROVA_VST3_PRESETS_SUBDIR "presets/Kestrova Audio/Kestrova")
if(KESTROVA_VST3_PRESETS_DIR)
    install(DIRECTORY "${KESTROVA_VST3_PRESETS_DIR}/"
        DESTINATION "${KESTROVA_VST3_INSTALL_DIR}/${KESTROVA_VST3_PRESETS_SUBDIR}"
        COMPONENT plugin)
endif()
install(DIRECTORY "${KESTROVA_ARTEFACTS}/LV2/Kestrova.lv2"
    DESTINATION "${KESTROVA_LV2_INSTALL_DIR}"
    COMPONENT plugin
    USE_SOURCE_PERMISSIONS)
install(TARGETS Kestrova_CLAP
    LIBRARY DESTINATION "${KESTROVA_CLAP_INSTALL_DIR}"
    COMPONENT plugin)

# System folders, relative to the prefix. Always lib/, never the multiarch library folder: hosts
# look in /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap.
install(DIRECTORY "${KESTROVA_ARTEFACTS}/VST3/Kestrova.vst3"
    DESTINATION lib/vst3
    COMPONENT system
    EXCLUDE_FROM_ALL
    USE_SOURCE_PERMISSIONS)
if(KESTROVA_VST3_PRESETS_DIR)
    install(DIRECTORY "${KESTROVA_VST3_PRESETS_DIR}/"
        DESTINATION "share/vst3/${KESTROVA_VST3_PRESETS_SUBDIR}"
        COMPONENT system
        EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY "${KESTROVA_ARTEFACTS}/LV2/Kestrova.lv2"
    DESTINATION lib/lv2
    COMPONENT system
    EXCLUDE_FROM_ALL
    USE_SOURCE_PERMISSIONS)
install(TARGETS Kestrova_CLAP
    LIBRARY DESTINATION lib/clap
    COMPONENT system
    EXCLUDE_FROM_ALL)
install(PROGRAMS "${KESTROVA_ARTEFACTS}/Standalone/Kestrova"
    DESTINATION bin
    RENAME kestrova
    COMPONENT system
    EXCLUDE_FROM_ALL)
install(TARGETS kestrova-render
    RUNTIME DESTINATION bin
    COMPONENT system
    EXCLUDE_FROM_ALL)

# With --strip (and in the package) the modules and the app lose their symbols too: they are
# installed as files, which CMake's own stripping leaves alone. The notes that Debian's own
# stripping removes go as well. No debug symbols are kept.
set(KESTROVA_STRIPPED_FILES
    lib/vst3/Kestrova.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux/Kestrova.so
    lib/lv2/Kestrova.lv2/libKestrova.so
    lib/clap/Kestrova.clap
    bin/kestrova
    bin/kestrova-render)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file IN ITEMS ${KESTROVA_STRIPPED_FILES})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                    --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()"
    COMPONENT system
    EXCLUDE_FROM_ALL)

# The app in the desktop's menu, and what Debian asks of every package: manual pages, the
# copyright and the changelog, the last two compressed the way lintian checks (gzip -9n).
set(KESTROVA_PACKAGE_FILES "${PROJECT_SOURCE_DIR}/resources/package")
set(KESTROVA_DOCS "${CMAKE_BINARY_DIR}/docs")
install(FILES "${KESTROVA_PACKAGE_FILES}/kestrova.desktop"
    DESTINATION share/applications
    COMPONENT system
    EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/resources/logo.svg"
    DESTINATION share/icons/hicolor/scalable/apps
    RENAME kestrova.svg
    COMPONENT system
    EXCLUDE_FROM_ALL)
install(FILES "${KESTROVA_PACKAGE_FILES}/copyright"
    DESTINATION share/doc/kestrova
    COMPONENT system
    EXCLUDE_FROM_ALL)

find_program(KESTROVA_HELP2MAN help2man REQUIRED)
find_program(KESTROVA_GZIP gzip REQUIRED)
# The render command's page comes from its --help, so that it lists the options it has; the
# app's page is written by hand, as the app has no options.
add_custom_command(OUTPUT "${KESTROVA_DOCS}/kestrova-render.1"
    COMMAND "${KESTROVA_HELP2MAN}" --no-info --no-discard-stderr --section 1
        --version-string "${PROJECT_VERSION}"
        --name "run audio files through the Kestrova transient shaper"
        --output "${KESTROVA_DOCS}/kestrova-render.1" $<TARGET_FILE:kestrova-render>
    DEPENDS kestrova-render
    VERBATIM)
foreach(file IN ITEMS "${KESTROVA_DOCS}/kestrova-render.1" "${KESTROVA_PACKAGE_FILES}/kestrova.1"
                      "${KESTROVA_PACKAGE_FILES}/changelog")
    get_filename_component(name "${file}" NAME)
    add_custom_command(OUTPUT "${KESTROVA_DOCS}/${name}.gz"
        COMMAND "${KESTROVA_GZIP}" -9nc "${file}" > "${KESTROVA_DOCS}/${name}.gz"
        DEPENDS "${file}")
    list(APPEND KESTROVA_COMPRESSED_DOCS "${KESTROVA_DOCS}/${name}.gz")
endforeach()
# Built with the package's other files by a plain build, and by the main job for cpack.
add_custom_target(kestrova-docs ALL DEPENDS ${KESTROVA_COMPRESSED_DOCS})
install(FILES "${KESTROVA_DOCS}/kestrova.1.gz" "${KESTROVA_DOCS}/kestrova-render.1.gz"
    DESTINATION share/man/man1
    COMPONENT system
    EXCLUDE_FROM_ALL)
install(FILES "${KESTROVA_DOCS}/changelog.gz"
    DESTINATION share/doc/kestrova
    COMPONENT system
    EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "Kestrova Audio")
set(CPACK_PACKAGE_CONTACT "Kestrova Audio <hello@kestrova.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three-band transient shaper (VST3, LV2, CLAP and standalone)")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION "Kestrova makes the attacks of a sound stand out: two crossovers split the
signal into a low, a mid and a high band, and in each band a detector finds
attacks and lifts that band's gain for their duration, by up to 16 dB. The
gain never goes below unity, so with all three amounts at 0 dB the output
equals the input. Stereo is linked, and there is no latency.

This package holds the VST3, LV2 and CLAP plug-ins for audio workstations such
as Ardour, a standalone app (kestrova) and a command (kestrova-render) that
runs WAV, AIFF or FLAC files through the plug-in as a host does.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestrova.audio")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL system)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# JUCE opens these with dlopen for its windows, so the linker records no dependency on them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebianPackageWithoutScripts.cmake")
include(CPack)
