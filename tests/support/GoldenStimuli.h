#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kestrova::test
{

struct ParameterValue
{
    const char* id;
    float value;
};

enum class Stimulus
{
    clickTrain,
    decayingBurst,
    twoToneWithAttack
};

// A short stimulus with the channel layout, rate, block size and settings to process it with;
// its stored output through the processor is tests/golden/<name>.wav.
struct GoldenCase
{
    const char* name;
    Stimulus stimulus;
    int inputChannels;
    int outputChannels;
    double sampleRate;
    int numSamples;
    int blockSize;
    std::vector<ParameterValue> parameters;
};

const std::vector<GoldenCase>& goldenCases();

// The same samples on every platform.
juce::AudioBuffer<float> makeStimulus (const GoldenCase& golden);

} // namespace kestrova::test
