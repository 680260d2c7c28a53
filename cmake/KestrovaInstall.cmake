# Installation and the Debian package. One build tree serves both kinds of install:
#   cmake --install <build>                                  this user: ~/.vst3 and ~/.lv2
#   cmake --install <build> --component system --prefix /usr  everyone: /usr/lib/vst3, /usr/lib/lv2
#                                                            and the programs in /usr/bin
# The system component is never part of a plain install, and it is what the .deb holds.

set(KESTROVA_ARTEFACTS "${CMAKE_BINARY_DIR}/Kestrova_artefacts/$<CONFIG>")

# The per-user folders that Linux hosts scan.
set(KESTROVA_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Per-user install folder of the VST3 bundle")
set(KESTROVA_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Per-user install folder of the LV2 bundle")

install(DIRECTORY "${KESTROVA_ARTEFACTS}/VST3/Kestrova.vst3"
    DESTINATION "${KESTROVA_VST3_INSTALL_DIR}"
    COMPONENT plugin
    USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${KESTROVA_ARTEFACTS}/LV2/Kestrova.lv2"
    DESTINATION "${KESTROVA_LV2_INSTALL_DIR}"
    COMPONENT plugin
    USE_SOURCE_PERMISSIONS)

# System folders, relative to the prefix. Always lib/, never the multiarch library folder: hosts
# look in /usr/lib/vst3 and /usr/lib/lv2.
install(DIRECTORY "${KESTROVA_ARTEFACTS}/VST3/Kestrova.vst3"
    DESTINATION lib/vst3
    COMPONENT system
    EXCLUDE_FROM_ALL
    USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${KESTROVA_ARTEFACTS}/LV2/Kestrova.lv2"
    DESTINATION lib/lv2
    COMPONENT system
    EXCLUDE_FROM_ALL
    USE_SOURCE_PERMISSIONS)
install(PROGRAMS "${KESTROVA_ARTEFACTS}/Standalone/Kestrova"
    DESTINATION bin
    RENAME kestrova
    COMPONENT system
    EXCLUDE_FROM_ALL)
install(TARGETS kestrova-render
    RUNTIME DESTINATION bin
    COMPONENT system
    EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "Kestrova Audio")
set(CPACK_PACKAGE_CONTACT "Kestrova Audio <hello@kestrova.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three-band transient shaper (VST3, LV2 and standalone)")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestrova.audio")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL system)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens these with dlopen for its windows, so the linker records no dependency on them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
include(CPack)
