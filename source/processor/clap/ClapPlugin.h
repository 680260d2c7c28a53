#pragma once

#include "ClapEditor.h"
#include "ClapEventLoop.h"
#include "ClapExtensions.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include "../../engine/TransientEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace kestrova
{

// One CLAP plug-in instance: translates CLAP's calls, IDs, events and streams to the plug-in's
// processor. The host owns it through the clap_plugin_t it hands out, and ends it with destroy.
class ClapPlugin : private juce::AudioProcessorListener
{
public:
    static const clap_plugin_descriptor_t descriptor;

    // A new instance for `host`, or nullptr when the host speaks no CLAP version we know.
    static const clap_plugin_t* create (const clap_host_t* host);

private:
    explicit ClapPlugin (const clap_host_t* host);
    ~ClapPlugin() override;

    static ClapPlugin& from (const clap_plugin_t* plugin);

    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;
    bool editorCanOpen() const;
    bool openEditor (const char* api, bool isFloating);
    void closeEditor();

    // The parameter a CLAP ID names, or nullptr.
    juce::RangedAudioParameter* parameterFor (clap_id id) const;
    juce::RangedAudioParameter* changedParameter (const clap_event_header_t& event, float& normalisedValue) const;
    void applyEvent (const clap_event_header_t& event);
    void processRun (int channels, uint32_t start, uint32_t end);
    void sendEdits (const clap_output_events_t* events);

    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);

    bool saveState (const clap_ostream_t& stream) const;
    bool loadState (const clap_istream_t& stream);

    uint32_t portCount (bool isInput) const;
    bool portInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    bool portsConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectPortsConfig (clap_id id);

    // Edits made in the editor, for the host: a change, or the start or end of a gesture.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void queueEdit (uint16_t type, int parameterIndex, double value);

    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_audio_ports_config_t audioPortsConfigExtension;
    static const clap_plugin_gui_t guiExtension;
    static const clap_plugin_posix_fd_support_t fdExtension;
    static const clap_plugin_timer_support_t timerExtension;

    // JUCE lives as long as the instance; the processor and its parameters need it.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const clap_host_t* const host;
    const clap_host_params_t* hostParams = nullptr;
    clap_plugin_t plugin;

    std::unique_ptr<juce::AudioProcessor> processor;
    // The processor's engine: reset and watched for rest on the audio thread.
    TransientEngine* engine = nullptr;
    std::array<juce::RangedAudioParameter*, 6> parameters {};
    juce::MidiBuffer noMidi;
#if JUCE_LINUX
    std::unique_ptr<ClapEventLoop> eventLoop;
#endif
    std::unique_ptr<ClapEditor> editor;

    // Set on the main thread by activate and deactivate, while the host does not process.
    bool active = false;
    uint32_t activeMaxFrames = 0;
    // The block being processed, in the layout's channels; allocated by activate.
    juce::AudioBuffer<float> work;

    // Edits wait here for the host's next process or flush call: written by the main thread,
    // read by the thread that the host processes or flushes on.
    struct Edit
    {
        uint16_t type;
        clap_id id;
        double value;
    };
    juce::AbstractFifo editFifo { 256 };
    std::array<Edit, 256> edits {};

    // Set while the main thread applies values from the host (a flush while inactive, a loaded
    // state), whose changes the host knows of already; read and written on the main thread only.
    // The audio thread's changes (events, a flush while active) never reach the host as edits.
    bool applyingHostValues = false;
};

} // namespace kestrova
