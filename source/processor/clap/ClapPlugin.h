#pragma once

#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace kestrova
{

// One CLAP plug-in instance: translates CLAP's calls, IDs, events and streams to the plug-in's
// processor. The host owns it through the clap_plugin_t it hands out, and ends it with destroy.
class ClapPlugin
{
public:
    static const clap_plugin_descriptor_t descriptor;

    // A new instance for `host`, or nullptr when the host speaks no CLAP version we know.
    static const clap_plugin_t* create (const clap_host_t* host);

private:
    explicit ClapPlugin (const clap_host_t* host);
    ~ClapPlugin();

    static ClapPlugin& from (const clap_plugin_t* plugin);

    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;

    // The parameter a CLAP ID names, or nullptr.
    juce::RangedAudioParameter* parameterFor (clap_id id) const;
    void applyEvent (const clap_event_header_t& event);
    void processRun (const clap_audio_buffer_t& output, uint32_t start, uint32_t end);

    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;
    void flush (const clap_input_events_t* events);

    bool saveState (const clap_ostream_t& stream) const;
    bool loadState (const clap_istream_t& stream);

    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;

    // JUCE lives as long as the instance; the processor and its parameters need it.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const clap_host_t* const host;
    clap_plugin_t plugin;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, 6> parameters {};
    juce::MidiBuffer noMidi;

    // Set on the main thread by activate and deactivate, while the host does not process.
    bool active = false;
    double activeSampleRate = 0.0;
    uint32_t activeMaxFrames = 0;
};

} // namespace kestrova
