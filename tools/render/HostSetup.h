#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// How a host runs the processor: its channel layout, rate and block size.
struct HostSettings
{
    int inputChannels = 2;
    int outputChannels = 2;
    double sampleRate = 48000.0;
    int blockSize = 512;
};

// Does what a host does before an offline render: sets the bus layout, sets the parameters
// through their normalised values and calls prepareToPlay. Returns an error (empty on success);
// the warnings of values that were moved to legal ones are added to `warnings`.
juce::String prepareAsHost (juce::AudioProcessor& processor, const HostSettings& host,
                            const std::vector<ParameterSetting>& settings, juce::StringArray& warnings);

} // namespace kestrova
