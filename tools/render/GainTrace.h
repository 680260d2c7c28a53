#pragma once

#include "HostSetup.h"
#include "RenderPlot.h"
#include "processor/VexalProcessor.h"

namespace kestrova
{

// Follows the band gains of a render sample by sample for its plot. It runs a processor of its
// own, set up like the rendering one and fed the same input one sample per processBlock call,
// reading the engine's gains after each call: the render keeps the block size it was asked
// for, and the plug-in's audio path needs no hook.
class GainTrace
{
public:
    // Returns an error, empty on success.
    juce::String prepare (const HostSettings& host, const std::vector<ParameterSetting>& settings);

    // Feeds `numSamples` of `input`, the block as read before processing, and adds the gain of
    // every band after every sample to `plot`.
    void process (const juce::AudioBuffer<float>& input, int numSamples, juce::int64 position, RenderPlot& plot);

private:
    VexalProcessor processor;
    juce::AudioBuffer<float> frame;
    juce::MidiBuffer midi;
};

} // namespace kestrova
