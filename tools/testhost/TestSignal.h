#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace kestrova
{

// Sample `index` of channel 0 or 1 of a finite stereo test signal with transients: decaying sine
// bursts every 4800 samples, peaking at 0.5.
float testSignalSample (int64_t index, int channel);

// Writes the test signal from sample `firstIndex` into the first `numSamples` of both channels.
void fillTestSignal (juce::AudioBuffer<float>& buffer, int64_t firstIndex, int numSamples);

// True when the first `numSamples` of every channel are finite.
bool isFinite (const juce::AudioBuffer<float>& buffer, int numSamples);

// Runs `numSamples` of the test signal through a prepared stereo instance, in blocks whose sizes
// cycle through `blockSizes`, and returns the output, channel after channel.
std::vector<float> processTestSignal (juce::AudioPluginInstance& instance, int numSamples,
                                      const std::vector<int>& blockSizes);

} // namespace kestrova
