# The plug-in: JUCE's shared-code library "Kestrova" plus one target per format (VST3, LV2 and
# the standalone app).

# The LV2 plug-in's identity in hosts' saved sessions: it never changes.
set(KESTROVA_LV2_URI "https://kestrova.audio/plugins/kestrova")

juce_add_binary_data(KestrovaResources SOURCES ${PROJECT_SOURCE_DIR}/resources/logo.svg)

# Windows hosts load VST3 only; the LV2 stays a Linux format.
if(WIN32)
    set(KESTROVA_FORMATS VST3 Standalone)
else()
    set(KESTROVA_FORMATS VST3 LV2 Standalone)
endif()

juce_add_plugin(Kestrova
    PRODUCT_NAME "Kestrova"
    COMPANY_NAME "Kestrova Audio"
    COMPANY_WEBSITE "https://kestrova.audio"
    COMPANY_EMAIL "hello@kestrova.audio"
    # Reverse-DNS, without the space of JUCE's default made from the company name. Only macOS
    # reads it; nothing on Linux or Windows (saved projects, hosts' plug-in lists) keys on it.
    BUNDLE_ID audio.kestrova.Kestrova
    DESCRIPTION "Three-band transient shaper"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE vRTQ
    PLUGIN_CODE Hv3k
    FORMATS ${KESTROVA_FORMATS}
    LV2URI "${KESTROVA_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics)

target_sources(Kestrova PRIVATE
    ${PROJECT_SOURCE_DIR}/source/processor/GuardedFloatParameter.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/FactoryPresets.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ParameterLayout.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/VexalProcessor.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/StateReader.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/vst3_compat/ComponentStateGuard.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/FocusMark.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/VexalEditor.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/AboutComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/labelCopyToClipboard.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/BooleanParameterComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ChoiceParameterComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/KeyboardStep.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParamControlItem.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParameterAccessibilityHandler.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParameterComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParameterDescription.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParameterDisplayComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParameterGroupItem.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ParameterListener.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/SliderParameterComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/SwitchParameterComponent.cpp
    ${PROJECT_SOURCE_DIR}/source/panel/ValueColour.cpp)

target_compile_definitions(Kestrova PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # Debian's JUCE ignores the LV2URI argument above.
    JucePlugin_LV2URI="${KESTROVA_LV2_URI}")

# Declarations that JUCE 7.0.5's VST3 wrapper needs to read and write VST 2 banks.
target_include_directories(Kestrova PUBLIC ${PROJECT_SOURCE_DIR}/source ${PROJECT_SOURCE_DIR}/source/processor/vst3_compat)

target_link_libraries(Kestrova
    PRIVATE
        KestrovaResources
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_basics
        juce::juce_audio_utils
        juce::juce_audio_devices
        kestrova_engine
        PkgConfig::AUDIO_CODECS
    PUBLIC
        juce::juce_recommended_config_flags)

if(KESTROVA_LTO)
    target_link_libraries(Kestrova PUBLIC juce::juce_recommended_lto_flags)
endif()

# The module's compatibility class is ours under both JUCE versions (vst3_compat/CompatibilityFactory.cpp).
# The wrapper's exported factory entry point is renamed in its own translation unit, and the module
# exports ours, which forwards to it and guards the audio module's setState (the wrapper reads
# restored component states without bounds). JUCE 8's wrapper stops unless told that no VST 2
# version was released whose parameter IDs the VST3's would have to match; its VST3 parameter IDs
# stay those of JUCE 7.0.5, which ignores the setting.
set(KESTROVA_WRAPPER_DEFINITIONS GetPluginFactory=JuceGetPluginFactory JUCE_IGNORE_VST3_MISMATCHED_PARAMETER_ID_WARNING=1)
# A Windows DLL exports whatever is declared dllexport, whatever else the linker is told; in the
# wrapper's translation unit the declaration only keeps a function, and plugin-exports.def names
# the module's entry points.
if(WIN32)
    list(APPEND KESTROVA_WRAPPER_DEFINITIONS dllexport=used)
endif()
set_source_files_properties(
    "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
    PROPERTIES COMPILE_DEFINITIONS "${KESTROVA_WRAPPER_DEFINITIONS}")
target_sources(Kestrova_VST3 PRIVATE
    ${PROJECT_SOURCE_DIR}/source/processor/vst3_compat/CompatibilityFactory.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/vst3_compat/GuardedComponent.cpp)

# Export nothing from the module but its entry points.
if(WIN32)
    target_sources(Kestrova_VST3 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/plugin-exports.def)
else()
    target_link_options(Kestrova_VST3 PRIVATE
        "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/plugin-exports.map")
endif()

# JUCE's plug-in targets link the system's image libraries on Linux only. Static FLAC on Windows
# is declared without dllimport.
if(WIN32)
    kestrova_link_image_codecs(Kestrova)
    target_compile_definitions(Kestrova PUBLIC JUCE_USE_OGGVORBIS=0 FLAC__NO_DLL)
endif()

# Lets a tool or test link the plug-in's shared code, compiled once, with the same settings.
function(kestrova_use_shared_code target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Kestrova,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Kestrova,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Kestrova kestrova_engine)
endfunction()

# The CLAP plug-in: our own thin wrapper around the same processor (JUCE has no CLAP wrapper),
# built against the CLAP 1.1 C headers that Debian ships in dpf-source.
set(KESTROVA_CLAP_INCLUDE_DIR /usr/share/dpf/distrho/src CACHE PATH "Folder that holds the CLAP headers (clap/entry.h)")
if(NOT EXISTS "${KESTROVA_CLAP_INCLUDE_DIR}/clap/entry.h")
    message(FATAL_ERROR "No CLAP headers in ${KESTROVA_CLAP_INCLUDE_DIR}: install Debian's dpf-source")
endif()
add_library(Kestrova_CLAP MODULE
    ${PROJECT_SOURCE_DIR}/source/processor/clap/ClapEditor.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/clap/ClapEntry.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/clap/ClapEventLoop.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/clap/ClapPlugin.cpp)
kestrova_use_shared_code(Kestrova_CLAP)
target_include_directories(Kestrova_CLAP SYSTEM PRIVATE "${KESTROVA_CLAP_INCLUDE_DIR}")
set_target_properties(Kestrova_CLAP PROPERTIES
    OUTPUT_NAME Kestrova
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Kestrova_artefacts/$<CONFIG>/CLAP"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# Export nothing from the module but clap_entry.
if(WIN32)
    target_sources(Kestrova_CLAP PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/clap-exports.def)
else()
    target_link_options(Kestrova_CLAP PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/clap-exports.map")
endif()

# Clang links a sanitizer's runtime into executables only, so in a sanitizer build the modules
# take its symbols from the host that loads them, against JUCE's rule of no undefined symbols.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    foreach(format VST3 LV2 CLAP)
        if(NOT TARGET Kestrova_${format})
            continue()
        endif()
        target_link_options(Kestrova_${format} PRIVATE "-Wl,-z,undefs")
    endforeach()
endif()
