# The Windows build's tests (tools/ci/windows.sh): the programs run under Wine, through the
# toolchain's emulator, in the Wine prefix that WINEPREFIX names; the scripts run on the build
# machine and compare the Windows build with the Linux build in KESTROVA_LINUX_BUILD.

set(KESTROVA_LINUX_BUILD "" CACHE PATH "The Linux build of the same tree, for the comparisons with it")
set(KESTROVA_ARTEFACTS_DIR ${CMAKE_BINARY_DIR}/Kestrova_artefacts/$<CONFIG>)
set(KESTROVA_WINDOWS_VST3 ${KESTROVA_ARTEFACTS_DIR}/VST3/Kestrova.vst3)
set(KESTROVA_WINDOWS_CLAP ${KESTROVA_ARTEFACTS_DIR}/CLAP/Kestrova.clap)

# The programs' paths start at Wine's drive Z:, where JUCE takes "/" as a separator.
set(vst3_bundle ${KESTROVA_TEST_ROOT}${KESTROVA_WINDOWS_VST3})
set(clap_module ${KESTROVA_TEST_ROOT}${KESTROVA_WINDOWS_CLAP})
set(saved_states ${KESTROVA_TEST_ROOT}${CMAKE_CURRENT_SOURCE_DIR}/host/states)
set(test_output ${KESTROVA_TEST_ROOT}${CMAKE_CURRENT_BINARY_DIR})

# The built VST3 bundle and CLAP module as Windows hosts load them, through our own test host:
# identity, parameters, state both ways, processing, bad values, damaged states and no edits on
# load. LV2 is a Linux format.
add_executable(host_tests
    host/ComponentStateGuardTests.cpp
    host/HostEditTests.cpp
    host/ModuleTests.cpp
    host/WrapperIdentityTests.cpp
    host/WrapperStateTests.cpp
    host/HostedBadInputTests.cpp
    host/ClapPluginTests.cpp
    support/GoldenStimuli.cpp
    support/JuceTestMain.cpp)
kestrova_use_testhost(host_tests)
kestrova_build_paths(host_tests
    vst3Bundle "${vst3_bundle}"
    clapModule "${clap_module}"
    savedStatesDir "${saved_states}"
    testOutputDir "${test_output}")
# The CLAP tests drive the engine directly too, to compare, and include the declarations of the
# CLAP extensions that Debian's CLAP headers lack from the wrapper's sources.
target_include_directories(host_tests PRIVATE ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(host_tests PRIVATE GTest::gtest kestrova_engine)
add_dependencies(host_tests Kestrova_VST3 Kestrova_CLAP)
set_target_properties(host_tests PROPERTIES CROSSCOMPILING_EMULATOR "${KESTROVA_WINE_WITH_DISPLAY}")
gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES PROPERTIES LABELS host)

# The CLAP plug-in's editor in a Win32 window of our own CLAP host, whose main loop pumps the
# thread's messages. Run alone: its mouse input goes to whatever window is under the pointer of the
# display that all tests share.
add_executable(clap_editor_windows_tests windows/ClapEditorWindowsTests.cpp)
kestrova_use_testhost(clap_editor_windows_tests)
kestrova_build_paths(clap_editor_windows_tests clapModule "${clap_module}")
target_link_libraries(clap_editor_windows_tests PRIVATE GTest::gtest_main)
add_dependencies(clap_editor_windows_tests Kestrova_CLAP)
set_target_properties(clap_editor_windows_tests PROPERTIES CROSSCOMPILING_EMULATOR "${KESTROVA_WINE_WITH_DISPLAY}")
gtest_discover_tests(clap_editor_windows_tests DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    PROPERTIES LABELS host TIMEOUT 120 RUN_SERIAL TRUE)

set(windows_scripts ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(objdump x86_64-w64-mingw32-objdump)
set(windows_binaries
    ${KESTROVA_WINDOWS_VST3}/Contents/x86_64-win/Kestrova.vst3
    ${KESTROVA_WINDOWS_CLAP}
    ${KESTROVA_ARTEFACTS_DIR}/Standalone/Kestrova.exe
    $<TARGET_FILE:kestrova-render>)

add_test(NAME Windows.BinariesImportOnlySystemDlls
    COMMAND ${windows_scripts}/imports-only-system-dlls.sh ${objdump} ${windows_binaries})
# A host finds the CLAP module's one entry point by name; anything else exported is ours to hide.
add_test(NAME Windows.ClapModuleExportsOnlyClapEntry
    COMMAND ${windows_scripts}/exports-exactly.sh ${objdump} ${KESTROVA_WINDOWS_CLAP} clap_entry)
add_test(NAME Windows.WideVectorsAreNeverMovedAlignedOnTheStack
    COMMAND ${windows_scripts}/no-aligned-wide-stack-moves.sh ${objdump}
            $<TARGET_FILE:kestrova_engine> ${windows_binaries})
add_test(NAME Windows.StandaloneShowsEditorAndQuits
    COMMAND ${windows_scripts}/standalone-start-and-quit.sh ${KESTROVA_ARTEFACTS_DIR}/Standalone/Kestrova.exe)
set_tests_properties(Windows.StandaloneShowsEditorAndQuits PROPERTIES TIMEOUT 180)

# The installer and the zip, made once for the test that installs, loads and removes them in a
# Wine prefix of its own.
set(windows_package ${CMAKE_BINARY_DIR}/package)
add_test(NAME Windows.Package.Build
    COMMAND ${PROJECT_SOURCE_DIR}/tools/ci/windows-package.sh ${CMAKE_BINARY_DIR} ${windows_package})
set_tests_properties(Windows.Package.Build PROPERTIES FIXTURES_SETUP windows_package)
add_test(NAME Windows.InstallerInstallsLoadsAndRemoves
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/windows-install-and-remove.sh
            ${windows_package}/Kestrova-${PROJECT_VERSION}-win64-setup.exe
            ${windows_package}/Kestrova-${PROJECT_VERSION}-win64-plugins.zip ${CMAKE_BINARY_DIR}
            ${windows_scripts}/testhost-loads.sh $<TARGET_FILE:kestrova-testhost>)
set_tests_properties(Windows.InstallerInstallsLoadsAndRemoves PROPERTIES FIXTURES_REQUIRED windows_package TIMEOUT 300)

if(KESTROVA_LINUX_BUILD)
    add_test(NAME Windows.IdentityMatchesLinux
        COMMAND ${windows_scripts}/identity-matches-linux.sh
                ${KESTROVA_LINUX_BUILD}/tools/testhost/kestrova-testhost
                ${KESTROVA_LINUX_BUILD}/Kestrova_artefacts/Release/VST3/Kestrova.vst3
                $<TARGET_FILE:kestrova-testhost> ${KESTROVA_WINDOWS_VST3})
    add_test(NAME Windows.RendersMatchLinux
        COMMAND ${windows_scripts}/renders-match-linux.sh ${KESTROVA_LINUX_BUILD} ${CMAKE_BINARY_DIR})
    set_tests_properties(Windows.IdentityMatchesLinux Windows.RendersMatchLinux PROPERTIES TIMEOUT 300)
endif()
