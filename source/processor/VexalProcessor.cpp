#include "VexalProcessor.h"

#include "GuardedFloatParameter.h"
#include "ParameterLayout.h"
#include "StateReader.h"
#include "../editor/VexalEditor.h"
#include "../engine/ChannelRouting.h"

#include <algorithm>
#include <cmath>

namespace kestrova
{
namespace
{
float read (const std::atomic<float>& value)
{
    return value.load (std::memory_order_relaxed);
}

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

// A loaded "value" outside its parameter's range would be limited when the parameter takes it,
// but stay in the tree and be saved again. It is mended in the tree first: a value that reads as
// NaN becomes the default, as a missing value does; anything else outside the range (infinities,
// huge integers) the nearest end. Values inside the range stay exactly as read.
void limitLoadedValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier id ("id"), value ("value");

    for (auto child : tree)
    {
        // An ID that is a number names no parameter, and JUCE cannot even turn a NaN or an
        // infinity into text when it looks for one: such an ID is dropped.
        if (const auto& childId = child.getProperty (id); childId.isDouble() && ! std::isfinite (static_cast<double> (childId)))
            child.removeProperty (id, nullptr);

        auto* parameter = parameters.getParameter (child.getProperty (id).toString());
        if (parameter == nullptr || ! child.hasProperty (value))
            continue;

        const float loaded = child.getProperty (value);
        const auto& range = parameter->getNormalisableRange();
        if (loaded >= range.start && loaded <= range.end)
            continue;

        const float legal = std::isnan (loaded) ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                                : juce::jlimit (range.start, range.end, loaded);
        child.setProperty (value, legal, nullptr);
    }
}
} // namespace

VexalProcessor::VexalProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // The engine holds every parameter's value from the start, so that a change can pass on just
    // the one value.
    engine.setUp (48000.0f);
    applyAmounts();
    applySensitivity();
    applyCrossovers();

    for (auto* id : parameterIds::all)
    {
        parameters.addParameterListener (id, this);
        guardedParameters.push_back (dynamic_cast<GuardedFloatParameter*> (parameters.getParameter (id)));
    }

    parameters.state = juce::ValueTree ("Kestrova");
}

VexalProcessor::~VexalProcessor() = default;

const juce::String VexalProcessor::getName() const
{
    return "Kestrova";
}

void VexalProcessor::prepareToPlay (double sampleRate, int)
{
    engine.setUp (static_cast<float> (static_cast<int> (sampleRate)));
    applyAmounts();
    applySensitivity();
    applyCrossovers();

    activeInputs = juce::jmin (getTotalNumInputChannels(), 2);
    activeOutputs = juce::jmin (getTotalNumOutputChannels(), 2);

    // JUCE's LV2 wrapper prepares the processor once, when the host instantiates it.
    reportEveryValueToLv2Host();
}

void VexalProcessor::releaseResources() {}

void VexalProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    releaseHeldMends();
    processChannels (engine, buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                     activeInputs, activeOutputs, buffer.getNumSamples());
}

// A bypassed plug-in is still called every block, and the host's copy of a parameter is mended
// while it is bypassed too.
void VexalProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    releaseHeldMends();
    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

double VexalProcessor::getTailLengthSeconds() const { return 0.0; }
bool VexalProcessor::acceptsMidi() const { return false; }
bool VexalProcessor::producesMidi() const { return false; }
bool VexalProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VexalProcessor::createEditor()
{
    return new VexalEditor (*this);
}

bool VexalProcessor::hasEditor() const { return true; }

int VexalProcessor::getNumPrograms() { return 1; }
int VexalProcessor::getCurrentProgram() { return 0; }

void VexalProcessor::setCurrentProgram (int)
{
    // The one program changes nothing, but an LV2 host that loads it as a preset expects its values.
    reportEveryValueToLv2Host();
}

const juce::String VexalProcessor::getProgramName (int) { return {}; }
void VexalProcessor::changeProgramName (int, const juce::String&) {}

void VexalProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first copies the latest parameter values into the tree, which the container
    // otherwise does only from a timer: a host that saves right after a change must get it.
    juce::MemoryOutputStream stream (destData, false);
    parameters.copyState().writeToStream (stream);
}

void VexalProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto tree = readStateTree (data, static_cast<size_t> (sizeInBytes));

    if (tree.isValid())
    {
        limitLoadedValues (tree, parameters);
        parameters.replaceState (tree);
        reportEveryValueToLv2Host();
    }
}

bool VexalProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isMonoOrStereo (layouts.getMainOutputChannelSet())
        && isMonoOrStereo (layouts.getMainInputChannelSet());
}

void VexalProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // This runs for every value the host automates. The container passes the parameter's own ID,
    // found by its address before any text is compared; other callers' IDs are compared with the
    // six, never looked up in the container's map of IDs.
    const auto& ids = parameterIds::all;
    const auto isTheParametersOwn = [&parameterID] (const GuardedFloatParameter* p) { return &p->paramID == &parameterID; };
    const auto own = std::find_if (guardedParameters.begin(), guardedParameters.end(), isTheParametersOwn);
    const auto found = own != guardedParameters.end()
                           ? ids.begin() + (own - guardedParameters.begin())
                           : std::find_if (ids.begin(), ids.end(), [&parameterID] (const char* id) { return parameterID == id; });

    // The parameters pass on only legal values; a value from any other caller that is NaN is
    // ignored and one outside the range limited, so that the engine never sees either.
    if (found == ids.end() || std::isnan (newValue))
        return;

    const auto index = static_cast<size_t> (found - ids.begin());
    const auto& range = guardedParameters[index]->getNormalisableRange();
    newValue = juce::jlimit (range.start, range.end, newValue);

    // In the order of parameterIds::all.
    std::atomic<float>* const cached[] { &bassAmount, &lowCrossover, &midAmount, &highCrossover, &trebleAmount, &sensitivity };
    cached[index]->store (newValue, std::memory_order_relaxed);

    // Only the changed value is worked out again; the engine holds the others already.
    if (cached[index] == &sensitivity)
        applySensitivity();
    else if (cached[index] == &lowCrossover)
        engine.setLowCrossover (newValue);
    else if (cached[index] == &highCrossover)
        engine.setHighCrossover (newValue);
    else
        engine.setAmount (cached[index] == &bassAmount ? TransientEngine::low
                          : cached[index] == &midAmount ? TransientEngine::mid
                                                        : TransientEngine::high,
                          newValue);
}

// JUCE's LV2 wrapper listens to this processor and, at the end of its next run call, sends the host
// a patch:Set for each parameter reported as changed; by itself it never sends a value that did not
// change: none of a new instance, not the unchanged ones of a restored state. The callers run inside
// the wrapper's instantiate and restore calls, which LV2 never runs during run: no report is lost,
// and none of this runs on the audio thread. A VST3 host would take the same report for edits made
// in the plug-in and mark its project as changed.
void VexalProcessor::reportEveryValueToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void VexalProcessor::releaseHeldMends() noexcept
{
    for (auto* parameter : guardedParameters)
        parameter->releaseHeldMend();
}

void VexalProcessor::applyAmounts()
{
    engine.setAmounts (read (bassAmount), read (midAmount), read (trebleAmount));
}

void VexalProcessor::applyCrossovers()
{
    engine.setCrossovers (read (lowCrossover), read (highCrossover));
}

void VexalProcessor::applySensitivity()
{
    engine.setThreshold (thresholdForSensitivity (read (sensitivity)));
}

} // namespace kestrova

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrova::VexalProcessor();
}
