/*
 * Wraps the JUCE processor in a CLAP plug-in instance: the constructor fills a clap_plugin_t whose
 * callbacks find this object again through plugin_data, and getExtension hands out static tables
 * whose entries do the same. init builds the processor, maps the six CLAP parameter IDs onto its
 * parameters and creates the editor; activate prepares it, process runs it. Parameter values
 * travel both ways: value events from process and flush are applied to the processor, while
 * changes made on the main thread are queued in editFifo and pushed to the host's output queue by
 * the next process or flush. The applyingHostValues mark keeps the host's own values from being
 * echoed back to it as edits.
 */
#include "ClapPlugin.h"

#include "ClapIdentity.h"
#include "../StateReader.h"
#include "../VexalProcessor.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// The factory that builds the processor; init calls it once per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace kestrova
{
namespace
{
// The descriptor's feature list, ended by the nullptr that marks its end.
const char* features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_TRANSIENT_SHAPER,
                         CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr };

// A saved state is a few hundred bytes; a stream that goes on much longer is no state of ours.
constexpr size_t largestState = 1 << 20;

// The host's rate becomes the engine's whole number of hertz.
constexpr double lowestSampleRate = 1.0, highestSampleRate = 16'000'000.0;

// The channel layouts a host may choose from, the first one the default.
struct PortsConfig
{
    // The ID a host passes to select this layout.
    clap_id id;
    const char* name;
    // Channel counts of the single main input and single main output; every entry uses 1 or 2,
    // which the two-channel work buffer of activate covers.
    uint32_t inputs, outputs;
};

constexpr PortsConfig portsConfigs[] {
    { 0, "Stereo", 2, 2 },
    { 1, "Mono", 1, 1 },
    { 2, "Mono to stereo", 1, 2 },
    { 3, "Stereo to mono", 2, 1 },
};

// Distinct IDs for the two main ports, so each can name the other as its in-place pair.
constexpr clap_id inputPortId = 0, outputPortId = 1;

// Any count other than 1 is reported as stereo, which with these layouts means 2.
const char* portType (int channels)
{
    return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
}

// The size includes the terminator; copyToUTF8 cuts the text to fit, and a size of 0 writes
// nothing.
void copyText (const juce::String& text, char* destination, size_t size)
{
    if (size > 0)
        text.copyToUTF8 (destination, size);
}

// A plain value made legal for `parameter`: inside its range and on its step.
double legalValue (const juce::RangedAudioParameter& parameter, double value)
{
    // Going to 0..1 and back clamps to the range and snaps onto its step, so a value past the end
    // comes back as the end itself.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (static_cast<float> (value)));
}

// Marks JUCE's message thread, the host's main thread, as applying the host's own values while it
// lives. Changes on any other thread never reach the host as edits, and never touch the mark.
class ApplyingHostValues
{
public:
    // On any thread but the message thread the pointer stays null, so the constructor and
    // destructor both leave the flag alone.
    explicit ApplyingHostValues (bool& markToSet)
        : mark (juce::MessageManager::existsAndIsCurrentThread() ? &markToSet : nullptr)
    {
        if (mark != nullptr)
            *mark = true;
    }

    ~ApplyingHostValues()
    {
        if (mark != nullptr)
            *mark = false;
    }

    // Copying would let two objects reset the same flag, the first one too early.
    ApplyingHostValues (const ApplyingHostValues&) = delete;
    ApplyingHostValues& operator= (const ApplyingHostValues&) = delete;

private:
    // Null when the object was made off the message thread.
    bool* const mark;
};

// Bytes that hold exactly one tree of this plug-in's state, as the processor writes it: a cut or
// padded stream, or one of another plug-in, is no state to load.
bool isWholeState (const juce::MemoryBlock& bytes)
{
    // A stream that does not parse yields a tree without the type, which fails here.
    const auto tree = readStateTree (bytes.getData(), bytes.getSize());
    if (! tree.hasType ("Kestrova"))
        return false;

    // Writing the parsed tree back and comparing byte for byte rejects a valid tree followed by
    // extra bytes or one that was cut, since its rewrite no longer matches.
    juce::MemoryOutputStream written;
    tree.writeToStream (written);
    return written.getMemoryBlock() == bytes;
}
} // namespace

// Hosts find the plug-in by this ID and show the name, vendor and version given here; the feature
// list follows.
const clap_plugin_descriptor_t ClapPlugin::descriptor {
    CLAP_VERSION_INIT,
    clapIdentity::pluginId,
    "Kestrova",
    "Kestrova Audio",
    "https://kestrova.audio",
    "",
    "",
    JucePlugin_VersionString,
    "Three-band transient shaper",
    features,
};

// Every callback is a captureless lambda, so it converts to the plain function pointer CLAP
// expects and reaches this object only through plugin_data.
ClapPlugin::ClapPlugin (const clap_host_t* hostToUse) : host (hostToUse)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    // init may be called again; it returns true at once once the processor exists.
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    // destroy deletes the whole wrapper, which runs the destructor below.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return from (p).activate (rate, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    {
        // A missing process structure is answered with an error rather than dereferenced.
        return process != nullptr ? from (p).process (*process) : clap_process_status (CLAP_PROCESS_ERROR);
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); };
    // Nothing is ever requested through request_callback, so there is nothing to run here.
    plugin.on_main_thread = [] (const clap_plugin_t*) {};
}

// A host may destroy an instance that it did not deactivate, or whose editor is still open.
ClapPlugin::~ClapPlugin()
{
    // The editor is built over the processor, so it goes first, while the processor still lives.
    editor = nullptr;
    // deactivate does nothing if the instance is not active.
    deactivate();

    if (processor != nullptr)
        processor->removeListener (this);
}

const clap_plugin_t* ClapPlugin::create (const clap_host_t* host)
{
    // A host that lacks get_extension could not provide params, timers or descriptors, so no
    // instance is made for it.
    if (host == nullptr || ! clap_version_is_compatible (host->clap_version) || host->get_extension == nullptr)
        return nullptr;

    // The wrapper owns itself from here on; the host frees it through destroy.
    return &(new ClapPlugin (host))->plugin;
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* plugin)
{
    // Valid only for structures made by create, whose plugin_data is always the wrapper.
    return *static_cast<ClapPlugin*> (plugin->plugin_data);
}

bool ClapPlugin::init()
{
    if (processor != nullptr)
        return true;

    // May be null; edits are then still queued but no flush is requested, and loaded states
    // trigger no rescan.
    hostParams = static_cast<const clap_host_params_t*> (host->get_extension (host, CLAP_EXT_PARAMS));
#if JUCE_LINUX
    // Null when the host lacks descriptor or timer support, which keeps the editor closed on
    // Linux.
    eventLoop = ClapEventLoop::attachTo (host);
#endif

    processor.reset (createPluginFilter());
    auto* shaper = dynamic_cast<VexalProcessor*> (processor.get());
    // Only this processor exposes the engine that reset and the sleep check use.
    if (shaper == nullptr)
        return false;
    engine = &shaper->engine;

    // Each CLAP slot is matched to the processor parameter whose ID the identity table names; if
    // any ID has no match, init fails.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* wanted = clapIdentity::parameters[i].processorId;

        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == wanted)
                parameters[i] = ranged;

        if (parameters[i] == nullptr)
            return false;
    }

    // From here on the processor reports value changes and gestures to queueEdit.
    processor->addListener (this);
    editor = std::make_unique<ClapEditor> (*processor);
    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    // The negated test also refuses NaN, for which both comparisons are false; repeated activation
    // without deactivate is refused.
    if (processor == nullptr || active || ! (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate)
        || maxFrames == 0 || maxFrames > static_cast<uint32_t> (std::numeric_limits<int>::max()))
        return false;

    activeMaxFrames = maxFrames;
    // Two channels cover every layout: process uses at most the larger of input and output counts,
    // which is 2.
    work.setSize (2, static_cast<int> (maxFrames));
    // The rate and block size are set before prepareToPlay so the processor sees them while it
    // prepares.
    processor->setRateAndBufferSizeDetails (sampleRate, static_cast<int> (maxFrames));
    processor->prepareToPlay (sampleRate, static_cast<int> (maxFrames));
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    // Lets the destructor call this without knowing whether the host deactivated first.
    if (! active)
        return;

    processor->releaseResources();
    active = false;
}

// Processing may start only while active; stopping needs no work.
bool ClapPlugin::startProcessing() { return active; }
void ClapPlugin::stopProcessing() {}

void ClapPlugin::reset()
{
    // Clears the engine's memories without touching parameter values.
    if (active)
        engine->reset();
}

// The block is copied into the layout's channels, processed there in runs between parameter
// events, so that each event takes effect at its own frame, and copied out.
clap_process_status ClapPlugin::process (const clap_process_t& process)
{
    // Channel counts of the layout chosen by selectPortsConfig; zero before init, but then active
    // is false and the block is refused anyway.
    const auto inputs = static_cast<uint32_t> (processor != nullptr ? processor->getMainBusNumInputChannels() : 0);
    const auto outputs = static_cast<uint32_t> (processor != nullptr ? processor->getMainBusNumOutputChannels() : 0);

    // An output buffer with too few channels or a block longer than the size given to activate
    // cannot be served.
    if (! active || process.frames_count > activeMaxFrames || process.audio_outputs_count < 1
        || process.audio_outputs == nullptr || process.audio_outputs[0].data32 == nullptr
        || process.audio_outputs[0].channel_count < outputs)
        return CLAP_PROCESS_ERROR;

    const auto& output = process.audio_outputs[0];
    for (uint32_t channel = 0; channel < outputs; ++channel)
        if (output.data32[channel] == nullptr)
            return CLAP_PROCESS_ERROR;

    const auto frames = process.frames_count;
    const auto channels = juce::jmax (inputs, outputs);
    // A missing or short input is treated as silence rather than as an error.
    const bool hasInput = process.audio_inputs_count > 0 && process.audio_inputs != nullptr
                       && process.audio_inputs[0].data32 != nullptr && process.audio_inputs[0].channel_count >= inputs;

    bool silentInput = true;

    // Example, mono to stereo: inputs 1, outputs 2, so channels is 2; channel 0 takes the input
    // and channel 1 is zeroed, and the processor fills both.
    for (uint32_t channel = 0; channel < channels; ++channel)
    {
        auto* destination = work.getWritePointer (static_cast<int> (channel));
        const float* source = hasInput && channel < inputs ? process.audio_inputs[0].data32[channel] : nullptr;

        if (source != nullptr)
        {
            std::copy (source, source + frames, destination);
            // Any non-zero sample clears the flag for the whole block.
            silentInput = silentInput && std::all_of (source, source + frames, [] (float sample) { return sample == 0.0f; });
        }
        else
        {
            std::fill (destination, destination + frames, 0.0f);
        }
    }

    uint32_t done = 0;
    const auto* events = process.in_events;
    const auto eventCount = events != nullptr ? events->size (events) : 0u;
    // On the audio thread the mark is left alone; edits from here are still kept from the host
    // because queueEdit runs only on the message thread.
    const ApplyingHostValues applying (applyingHostValues);
    // Only a silent block without events can let the host sleep the plug-in.
    const bool mayRest = silentInput && eventCount == 0 && frames > 0;
    // Compared after processing: unchanged memories prove the block changed nothing in the engine.
    const auto memoriesBefore = mayRest ? engine->memories() : TransientEngine::Memories {};

    for (uint32_t i = 0; i < eventCount; ++i)
    {
        // Only a change of a parameter's value ends a run: other events, and values that a
        // parameter has already, leave the vector path its whole run.
        const auto* event = events->get (events, i);
        float normalisedValue = 0.0f;
        auto* parameter = event != nullptr ? changedParameter (*event, normalisedValue) : nullptr;
        if (parameter == nullptr)
            continue;

        // An event out of order or beyond the block takes effect as soon as it still can.
        const auto frame = juce::jlimit (done, frames, event->time);
        // The frames before the event are processed with the old value, then the new value is set
        // for what follows.
        processRun (static_cast<int> (channels), done, frame);
        done = frame;
        parameter->setValueNotifyingHost (normalisedValue);
    }

    processRun (static_cast<int> (channels), done, frames);
    // Edits queued on the main thread since the last process or flush go out with this block.
    sendEdits (process.out_events);

    // For stereo to mono only channel 0 of the work buffer is copied out.
    for (uint32_t channel = 0; channel < outputs; ++channel)
    {
        const auto* source = work.getReadPointer (static_cast<int> (channel));
        std::copy (source, source + frames, output.data32[channel]);
    }

    // Silence in that left every memory of the engine as it was: more silence would give silence
    // and change nothing, so the host may stop calling until its input sounds again.
    if (mayRest && engine->memories() == memoriesBefore)
        return CLAP_PROCESS_SLEEP;

    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::processRun (int channels, uint32_t start, uint32_t end)
{
    // Two events at the same frame give an empty run, which is skipped.
    if (end <= start)
        return;

    // The buffer points into the work channels at the run's offset, so the processor works in
    // place without copying.
    juce::AudioBuffer<float> run (work.getArrayOfWritePointers(), channels, static_cast<int> (start), static_cast<int> (end - start));
    processor->processBlock (run, noMidi);
}

// The parameter to which a value event of the host's gives another legal value, with that value
// normalised; nullptr for any other event. A NaN leaves the parameter as it was; anything else is
// limited to its range and put on its step.
juce::RangedAudioParameter* ClapPlugin::changedParameter (const clap_event_header_t& event, float& normalisedValue) const
{
    // A header too small for a value event is never read as one.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE
        || event.size < sizeof (clap_event_param_value_t))
        return nullptr;

    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
    auto* parameter = parameterFor (change.param_id);

    // Example: an event asking for 5 on a parameter already at 5 returns nullptr and so does not
    // split the run.
    if (parameter == nullptr || std::isnan (change.value)
        || legalValue (*parameter, change.value) == parameter->convertFrom0to1 (parameter->getValue()))
        return nullptr;

    // The host's plain value is normalised as is; setting it through the parameter puts it on
    // range and step.
    normalisedValue = parameter->convertTo0to1 (static_cast<float> (change.value));
    return parameter;
}

// flush's path, with no run to split; process does the same inline.
void ClapPlugin::applyEvent (const clap_event_header_t& event)
{
    float normalisedValue = 0.0f;
    if (auto* parameter = changedParameter (event, normalisedValue))
        parameter->setValueNotifyingHost (normalisedValue);
}

juce::RangedAudioParameter* ClapPlugin::parameterFor (clap_id id) const
{
    // A linear search over the six IDs; an unknown ID yields nullptr.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (clapIdentity::parameters[i].id == id)
            return parameters[i];

    return nullptr;
}

// The host hears of edits made in the editor, on the main thread. The processor also reports the
// values that the host itself sets, in process, a flush or a state load, which the host knows of
// already: a loaded state's values reach it by a rescan.
void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // newValue arrives normalised and queueEdit turns it into the plain value CLAP uses.
    queueEdit (CLAP_EVENT_PARAM_VALUE, index, newValue);
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Gesture events carry no value, so 0 is passed only to fill the argument.
    queueEdit (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueEdit (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0);
}

void ClapPlugin::queueEdit (uint16_t type, int parameterIndex, double normalisedValue)
{
    // Values set by the host itself, and any change on another thread, are not queued.
    if (! juce::MessageManager::existsAndIsCurrentThread() || applyingHostValues)
        return;

    // The processor's parameter index is mapped back to its CLAP slot; an index with no slot
    // queues nothing.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i]->getParameterIndex() != parameterIndex)
            continue;

        const Edit edit { type, clapIdentity::parameters[i].id,
                          parameters[i]->convertFrom0to1 (static_cast<float> (normalisedValue)) };
        // With the FIFO full, the edit is dropped and no flush is requested.
        const auto scope = editFifo.write (1);
        if (scope.blockSize1 > 0)
            edits[static_cast<size_t> (scope.startIndex1)] = edit;
        else
            return;

        // Asks the host to call flush or process soon, where sendEdits delivers the edit.
        if (hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (host);
        return;
    }
}

void ClapPlugin::sendEdits (const clap_output_events_t* events)
{
    // The read scope gives back all ready slots when it ends, so every queued edit is taken in one
    // call, even when there is no output queue to push to.
    const auto ready = editFifo.read (editFifo.getNumReady());

    ready.forEach ([this, events] (int index)
    {
        if (events == nullptr || events->try_push == nullptr)
            return;

        const auto& edit = edits[static_cast<size_t> (index)];

        if (edit.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t event {};
            // Time 0 places the edit at the start of the block; the size lets the host read the
            // full value event.
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = edit.id;
            // -1 on note ID, port, channel and key applies the value to the parameter as a whole
            // rather than to one note.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = edit.value;
            events->try_push (events, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, edit.type, 0 };
            event.param_id = edit.id;
            events->try_push (events, &event.header);
        }
    });
}

uint32_t ClapPlugin::parameterCount() const
{
    // Hosts see no parameters before init has found them all.
    return processor != nullptr ? static_cast<uint32_t> (parameters.size()) : 0;
}

bool ClapPlugin::parameterInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= parameterCount())
        return false;

    // Index order is the identity table's order, which matches the parameters array slot for slot.
    const auto& parameter = *parameters[index];
    const auto& range = parameter.getNormalisableRange();
    info = {};
    info.id = clapIdentity::parameters[index].id;
    // CLAP's steps are whole numbers: a parameter with coarser steps is continuous to the host,
    // and its texts show the step that plays.
    info.flags = CLAP_PARAM_IS_AUTOMATABLE | (range.interval == 1.0f ? CLAP_PARAM_IS_STEPPED : 0);
    // One byte is kept for the terminator so the name is not cut by copyText.
    copyText (parameter.getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));
    copyText (parameterBands[index], info.module, sizeof (info.module));
    info.min_value = range.start;
    info.max_value = range.end;
    // The default is stored normalised and is turned into the plain value CLAP expects.
    info.default_value = parameter.convertFrom0to1 (parameter.getDefaultValue());
    return true;
}

bool ClapPlugin::parameterValue (clap_id id, double& value) const
{
    const auto* parameter = parameterFor (id);
    if (parameter == nullptr)
        return false;

    // Reported as a plain value in the parameter's own range, as minimum and maximum are.
    value = parameter->convertFrom0to1 (parameter->getValue());
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* parameter = parameterFor (id);
    // NaN has no text; the rest is clamped by the conversion to 0..1 before formatting.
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
    // Example: "8 dB" reads 8, "dB" is refused because nothing was read, and "inf" is refused as
    // not finite.
    if (end == display || ! std::isfinite (number))
        return false;

    value = legalValue (*parameter, number);
    return true;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (processor == nullptr)
        return;

    {
        // Values applied here come from the host, so the mark keeps them from being queued back to
        // it; it ends before sendEdits runs.
        const ApplyingHostValues applying (applyingHostValues);

        // The count is read once, and null entries in the queue are skipped.
        for (uint32_t i = 0, count = in != nullptr ? in->size (in) : 0u; i < count; ++i)
            if (const auto* event = in->get (in, i))
                applyEvent (*event);
    }

    sendEdits (out);
}

bool ClapPlugin::saveState (const clap_ostream_t& stream) const
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // A stream may take only part of the bytes each call; the loop resumes at the first byte not
    // yet written, and a result of zero or less ends it as failed.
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

    // The stream is read until it reports its end with zero; a negative result fails without
    // changing anything.
    for (;;)
    {
        const auto result = stream.read (&stream, buffer, sizeof (buffer));
        if (result < 0)
            return false;
        if (result == 0)
            break;

        // The count is capped at the buffer size, so a result larger than asked for never reads
        // past it.
        state.append (buffer, static_cast<size_t> (juce::jmin<int64_t> (result, sizeof (buffer))));
        // Example: a stream still going after 1 MiB is refused before it is parsed.
        if (state.getSize() > largestState)
            return false;
    }

    if (! isWholeState (state))
        return false;

    {
        // Values set by the load are the host's, so none of them is queued as an edit.
        const ApplyingHostValues applying (applyingHostValues);
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    // Edits were suppressed, so the rescan is how the host learns the loaded values.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

uint32_t ClapPlugin::portCount (bool) const
{
    // One main port in each direction once init has built the processor.
    return processor != nullptr ? 1u : 0u;
}

bool ClapPlugin::portInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (index >= portCount (isInput))
        return false;

    const auto inputs = processor->getMainBusNumInputChannels();
    const auto outputs = processor->getMainBusNumOutputChannels();
    const auto channels = isInput ? inputs : outputs;

    info = {};
    info.id = isInput ? inputPortId : outputPortId;
    copyText (isInput ? "Input" : "Output", info.name, sizeof (info.name));
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = static_cast<uint32_t> (channels);
    info.port_type = portType (channels);
    // A pair is named only when input and output have equal counts, so the host may process in
    // place.
    info.in_place_pair = inputs == outputs ? (isInput ? outputPortId : inputPortId) : CLAP_INVALID_ID;
    return true;
}

bool ClapPlugin::portsConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    // The index runs over the fixed list above, even before init.
    if (index >= std::size (portsConfigs))
        return false;

    const auto& layout = portsConfigs[index];
    config = {};
    config.id = layout.id;
    copyText (layout.name, config.name, sizeof (config.name));
    // Every layout has exactly one main input and one main output.
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = layout.inputs;
    config.main_input_port_type = portType (static_cast<int> (layout.inputs));
    config.has_main_output = true;
    config.main_output_channel_count = layout.outputs;
    config.main_output_port_type = portType (static_cast<int> (layout.outputs));
    return true;
}

bool ClapPlugin::selectPortsConfig (clap_id id)
{
    // The layout may change only while the instance is inactive; process later reads its channel
    // counts from the processor.
    if (processor == nullptr || active)
        return false;

    for (const auto& layout : portsConfigs)
    {
        if (layout.id != id)
            continue;

        const auto set = [] (uint32_t channels)
        {
            return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        };
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (set (layout.inputs));
        buses.outputBuses.add (set (layout.outputs));
        // The processor may refuse the layout, and its answer is passed on.
        return processor->setBusesLayout (buses);
    }

    // An ID that is not in the list selects nothing.
    return false;
}

// One static table serves every instance; each entry finds its instance through from, and the
// pointer arguments are checked for null before they are dereferenced.
const clap_plugin_params_t ClapPlugin::paramsExtension {
    [] (const clap_plugin_t* p) { return from (p).parameterCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return info != nullptr && from (p).parameterInfo (index, *info); },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && from (p).parameterValue (id, *value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size) { return from (p).valueToText (id, value, display, size); },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value) { return value != nullptr && from (p).textToValue (id, display, *value); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { from (p).flush (in, out); },
};

// A null stream fails without reaching saveState or loadState.
const clap_plugin_state_t ClapPlugin::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && from (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && from (p).loadState (*stream); },
};

const clap_plugin_audio_ports_t ClapPlugin::audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) { return from (p).portCount (isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        return info != nullptr && from (p).portInfo (index, isInput, *info);
    },
};

const clap_plugin_audio_ports_config_t ClapPlugin::audioPortsConfigExtension {
    [] (const clap_plugin_t*) { return static_cast<uint32_t> (std::size (portsConfigs)); },
    [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
    {
        return config != nullptr && from (p).portsConfig (index, *config);
    },
    [] (const clap_plugin_t* p, clap_id id) { return from (p).selectPortsConfig (id); },
};

const clap_plugin_gui_t ClapPlugin::guiExtension {
    // A host's plug-in scanner runs without a main loop and asks whether there is an editor at all
    // (Qtractor's shows an editor button from its answer): the answer does not depend on the loop.
    [] (const clap_plugin_t*, const char* api, bool isFloating) { return ClapEditor::isApiSupported (api, isFloating); },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // Both answers are required; without either the call fails.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = ClapEditor::preferredApi();
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).openEditor (api, isFloating); },
    [] (const clap_plugin_t* p) { from (p).closeEditor(); },
    [] (const clap_plugin_t* p, double scale) { return from (p).editor->setScale (scale); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && from (p).editor->getSize (*width, *height);
    },
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && from (p).editor->getSize (*width, *height);
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height) { return from (p).editor->setSize (width, height); },
    [] (const clap_plugin_t* p, const clap_window_t* window) { return window != nullptr && from (p).editor->setParent (*window); },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) { return from (p).editor->show(); },
    [] (const clap_plugin_t* p) { return from (p).editor->hide(); },
};

// The flags are ignored: onFd serves the descriptor whatever the host reports.
const clap_plugin_posix_fd_support_t ClapPlugin::fdExtension {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
    {
#if JUCE_LINUX
        // No loop exists when the host lacks the needed extensions; the call then does nothing.
        if (auto& loop = from (p).eventLoop)
            loop->onFd (fd);
#else
        juce::ignoreUnused (p, fd);
#endif
    },
};

const clap_plugin_timer_support_t ClapPlugin::timerExtension {
    [] (const clap_plugin_t* p, clap_id timer)
    {
#if JUCE_LINUX
        if (auto& loop = from (p).eventLoop)
            loop->onTimer (timer);
#else
        juce::ignoreUnused (p, timer);
#endif
    },
};

namespace
{
// The plug-in adds no delay and rings on after no input.
const clap_plugin_latency_t latencyExtension { [] (const clap_plugin_t*) { return 0u; } };
const clap_plugin_tail_t tailExtension { [] (const clap_plugin_t*) { return 0u; } };
} // namespace

// On Linux the editor needs JUCE's message loop, which only the host's main loop can run, through
// the descriptors and timers that the host serves.
bool ClapPlugin::editorCanOpen() const
{
#if JUCE_LINUX
    // Without a loop, JUCE's messages would never be served and the editor could not run.
    if (eventLoop == nullptr)
        return false;
#endif
    return editor != nullptr;
}

bool ClapPlugin::openEditor (const char* api, bool isFloating)
{
    if (! editorCanOpen() || ! editor->create (api, isFloating))
        return false;

#if JUCE_LINUX
    // While the editor is open, the timer serves JUCE's descriptors too, besides the host's
    // reports.
    eventLoop->serveWithTimer (true);
#endif
    return true;
}

void ClapPlugin::closeEditor()
{
    if (editor == nullptr)
        return;

    // The timer is stopped after the editor is gone; the descriptors stay registered.
    editor->destroy();
#if JUCE_LINUX
    if (eventLoop != nullptr)
        eventLoop->serveWithTimer (false);
#endif
}

const void* ClapPlugin::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    // IDs are compared as text, since hosts pass their own copies of the strings.
    const auto is = [id] (const char* extension) { return std::strcmp (id, extension) == 0; };

    if (is (CLAP_EXT_PARAMS))             return &paramsExtension;
    if (is (CLAP_EXT_STATE))              return &stateExtension;
    if (is (CLAP_EXT_AUDIO_PORTS))        return &audioPortsExtension;
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG)) return &audioPortsConfigExtension;
    if (is (CLAP_EXT_LATENCY))            return &latencyExtension;
    if (is (CLAP_EXT_TAIL))               return &tailExtension;

    // Offered on every platform, since a scanner may ask about the editor with no main loop
    // running.
    if (is (CLAP_EXT_GUI))                return &guiExtension;
#if JUCE_LINUX
    // These two exist only on Linux, where the event loop needs them.
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))   return &fdExtension;
    if (is (CLAP_EXT_TIMER_SUPPORT))      return &timerExtension;
#endif
    return nullptr;
}

} // namespace kestrova
