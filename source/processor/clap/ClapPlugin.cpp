#include "ClapPlugin.h"

#include "ClapIdentity.h"
#include "ClapTail.h"
#include "../StateReader.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace kestrova
{
namespace
{
const char* features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_TRANSIENT_SHAPER,
                         CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr };

// A saved state is a few hundred bytes; a stream that goes on much longer is no state of ours.
constexpr size_t largestState = 1 << 20;

// The host's rate becomes the engine's whole number of hertz.
constexpr double lowestSampleRate = 1.0, highestSampleRate = 16'000'000.0;

void copyText (const juce::String& text, char* destination, size_t size)
{
    if (size == 0)
        return;

    text.copyToUTF8 (destination, size);
}

// Bytes that hold exactly one tree of this plug-in's state, as the processor writes it: a cut or
// padded stream, or one of another plug-in, is no state to load.
bool isWholeState (const juce::MemoryBlock& bytes)
{
    const auto tree = readStateTree (bytes.getData(), bytes.getSize());
    if (! tree.hasType ("Kestrova"))
        return false;

    juce::MemoryOutputStream written;
    tree.writeToStream (written);
    return written.getMemoryBlock() == bytes;
}

// A plain value made legal for `parameter`: inside its range and on its step.
double legalValue (const juce::RangedAudioParameter& parameter, double value)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (static_cast<float> (value)));
}
} // namespace

const clap_plugin_descriptor_t ClapPlugin::descriptor {
    CLAP_VERSION_INIT,
    clapIdentity::pluginId,
    "Kestrova",
    "Kestrova Audio",
    "https://kestrova.audio",
    "",
    "",
    "1.0.6",
    "Three-band transient shaper",
    features,
};

ClapPlugin::ClapPlugin (const clap_host_t* hostToUse) : host (hostToUse)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return from (p).activate (rate, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    {
        return process != nullptr ? from (p).process (*process) : clap_process_status (CLAP_PROCESS_ERROR);
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t*) {};
}

// A host may destroy an instance that it did not deactivate.
ClapPlugin::~ClapPlugin()
{
    deactivate();
}

const clap_plugin_t* ClapPlugin::create (const clap_host_t* host)
{
    if (host == nullptr || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    return &(new ClapPlugin (host))->plugin;
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* plugin)
{
    return *static_cast<ClapPlugin*> (plugin->plugin_data);
}

bool ClapPlugin::init()
{
    if (processor != nullptr)
        return true;

    processor.reset (createPluginFilter());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* wanted = clapIdentity::parameters[i].processorId;

        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == wanted)
                parameters[i] = ranged;

        if (parameters[i] == nullptr)
            return false;
    }

    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    if (processor == nullptr || active || ! (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate)
        || maxFrames == 0 || maxFrames > static_cast<uint32_t> (std::numeric_limits<int>::max()))
        return false;

    activeSampleRate = sampleRate;
    activeMaxFrames = maxFrames;
    processor->setRateAndBufferSizeDetails (sampleRate, static_cast<int> (maxFrames));
    processor->prepareToPlay (sampleRate, static_cast<int> (maxFrames));
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    if (! active)
        return;

    processor->releaseResources();
    active = false;
}

bool ClapPlugin::startProcessing() { return active; }
void ClapPlugin::stopProcessing() {}

// Preparing again clears every memory of the engine and keeps the parameters.
void ClapPlugin::reset()
{
    if (active)
        processor->prepareToPlay (activeSampleRate, static_cast<int> (activeMaxFrames));
}

// Each parameter event takes effect at its own frame: the block is processed in runs between
// events, and the processor reads a change from the next run on.
clap_process_status ClapPlugin::process (const clap_process_t& process)
{
    if (! active || process.frames_count > activeMaxFrames || process.audio_outputs_count < 1
        || process.audio_outputs == nullptr || process.audio_outputs[0].data32 == nullptr)
        return CLAP_PROCESS_ERROR;

    const auto& output = process.audio_outputs[0];
    const auto frames = process.frames_count;

    // The processor works in place, on the output.
    const auto outputChannels = juce::jmin (output.channel_count, 2u);
    const clap_audio_buffer_t* input = process.audio_inputs_count > 0 && process.audio_inputs != nullptr
                                             && process.audio_inputs[0].data32 != nullptr && process.audio_inputs[0].channel_count > 0
                                         ? process.audio_inputs
                                         : nullptr;

    for (uint32_t channel = 0; channel < outputChannels; ++channel)
    {
        float* destination = output.data32[channel];
        if (destination == nullptr)
            return CLAP_PROCESS_ERROR;

        const float* source = input != nullptr ? input->data32[juce::jmin (channel, input->channel_count - 1)] : nullptr;

        if (source == nullptr)
            std::fill (destination, destination + frames, 0.0f);
        else if (source != destination)
            std::copy (source, source + frames, destination);
    }

    uint32_t done = 0;
    const auto* events = process.in_events;
    const auto eventCount = events != nullptr ? events->size (events) : 0u;

    for (uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* event = events->get (events, i);
        if (event == nullptr)
            continue;

        // An event out of order or beyond the block takes effect as soon as it still can.
        const auto frame = juce::jlimit (done, frames, event->time);
        processRun (output, done, frame);
        done = frame;
        applyEvent (*event);
    }

    processRun (output, done, frames);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::processRun (const clap_audio_buffer_t& output, uint32_t start, uint32_t end)
{
    if (end <= start)
        return;

    juce::AudioBuffer<float> run (output.data32, static_cast<int> (juce::jmin (output.channel_count, 2u)),
                                  static_cast<int> (start), static_cast<int> (end - start));
    processor->processBlock (run, noMidi);
}

void ClapPlugin::applyEvent (const clap_event_header_t& event)
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE
        || event.size < sizeof (clap_event_param_value_t))
        return;

    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
    auto* parameter = parameterFor (change.param_id);

    // A NaN leaves the parameter as it was; anything else is limited to its range.
    if (parameter == nullptr || std::isnan (change.value))
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (change.value)));
}

juce::RangedAudioParameter* ClapPlugin::parameterFor (clap_id id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (clapIdentity::parameters[i].id == id)
            return parameters[i];

    return nullptr;
}

uint32_t ClapPlugin::parameterCount() const
{
    return processor != nullptr ? static_cast<uint32_t> (parameters.size()) : 0;
}

bool ClapPlugin::parameterInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= parameterCount())
        return false;

    const auto& parameter = *parameters[index];
    const auto& range = parameter.getNormalisableRange();
    info = {};
    info.id = clapIdentity::parameters[index].id;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
    copyText (parameter.getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = parameter.convertFrom0to1 (parameter.getDefaultValue());
    return true;
}

bool ClapPlugin::parameterValue (clap_id id, double& value) const
{
    const auto* parameter = parameterFor (id);
    if (parameter == nullptr)
        return false;

    value = parameter->convertFrom0to1 (parameter->getValue());
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* parameter = parameterFor (id);
    if (parameter == nullptr || display == nullptr || size == 0 || std::isnan (value))
        return false;

    copyText (parameter->getText (parameter->convertTo0to1 (static_cast<float> (value)), 0), display, size);
    return true;
}

// Reads the number a text begins with ("8 dB", "200 Hz", "5"), the unit after it optional.
bool ClapPlugin::textToValue (clap_id id, const char* display, double& value) const
{
    const auto* parameter = parameterFor (id);
    if (parameter == nullptr || display == nullptr)
        return false;

    char* end = nullptr;
    const auto number = std::strtod (display, &end);
    if (end == display || ! std::isfinite (number))
        return false;

    value = legalValue (*parameter, number);
    return true;
}

void ClapPlugin::flush (const clap_input_events_t* events)
{
    if (processor == nullptr || events == nullptr)
        return;

    for (uint32_t i = 0, count = events->size (events); i < count; ++i)
        if (const auto* event = events->get (events, i))
            applyEvent (*event);
}

bool ClapPlugin::saveState (const clap_ostream_t& stream) const
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    for (size_t written = 0; written < state.getSize();)
    {
        const auto result = stream.write (&stream, static_cast<const char*> (state.getData()) + written, state.getSize() - written);
        if (result <= 0)
            return false;

        written += static_cast<size_t> (result);
    }

    return true;
}

// Only a whole state of this plug-in is loaded: an empty, unreadable or foreign stream is refused
// and leaves every parameter as it was.
bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    char buffer[4096];

    for (;;)
    {
        const auto result = stream.read (&stream, buffer, sizeof (buffer));
        if (result < 0)
            return false;
        if (result == 0)
            break;

        state.append (buffer, static_cast<size_t> (juce::jmin<int64_t> (result, sizeof (buffer))));
        if (state.getSize() > largestState)
            return false;
    }

    if (! isWholeState (state))
        return false;

    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return true;
}

const clap_plugin_params_t ClapPlugin::paramsExtension {
    [] (const clap_plugin_t* p) { return from (p).parameterCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return info != nullptr && from (p).parameterInfo (index, *info); },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && from (p).parameterValue (id, *value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size) { return from (p).valueToText (id, value, display, size); },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value) { return value != nullptr && from (p).textToValue (id, display, *value); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t*) { from (p).flush (in); },
};

const clap_plugin_state_t ClapPlugin::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && from (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && from (p).loadState (*stream); },
};

namespace
{
// A stereo main input and output, processed in place.
const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t*, bool) { return 1u; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        if (index != 0 || info == nullptr)
            return false;

        *info = {};
        info->id = isInput ? 0 : 1;
        copyText (isInput ? "Input" : "Output", info->name, sizeof (info->name));
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = isInput ? 1 : 0;
        return true;
    },
};

const clap_plugin_latency_t latencyExtension { [] (const clap_plugin_t*) { return 0u; } };
const clap_plugin_tail_t tailExtension { [] (const clap_plugin_t*) { return 0u; } };
} // namespace

const void* ClapPlugin::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const auto is = [id] (const char* extension) { return std::strcmp (id, extension) == 0; };

    if (is (CLAP_EXT_PARAMS))      return &paramsExtension;
    if (is (CLAP_EXT_STATE))       return &stateExtension;
    if (is (CLAP_EXT_AUDIO_PORTS)) return &audioPortsExtension;
    if (is (CLAP_EXT_LATENCY))     return &latencyExtension;
    if (is (CLAP_EXT_TAIL))        return &tailExtension;
    return nullptr;
}

} // namespace kestrova
