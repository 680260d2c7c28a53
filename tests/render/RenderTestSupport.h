#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace kestrova::test
{

struct ParameterValue
{
    const char* id;
    float value;
};

// Runs `input` through a VexalProcessor driven directly, as a host does: bus layout from the
// channel counts, parameters through their normalised values, prepareToPlay, then processBlock
// on consecutive blocks of `blockSize`. Returns the output channels.
juce::AudioBuffer<float> renderThroughProcessor (const juce::AudioBuffer<float>& input, int outputChannels,
                                                 double sampleRate, int blockSize,
                                                 const std::vector<ParameterValue>& parameters);

struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::String formatName;
    int bitsPerSample = 0;
    bool isFloatingPoint = false;
};

AudioFileContents readAudioFile (const juce::File& file);

// Writes in the format that the file's extension names (WAV, AIFF or FLAC).
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample = 32);

// The largest absolute difference between two buffers of one shape; infinite if either holds a NaN.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// A fresh folder under the system's temporary folder, deleted with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
};

} // namespace kestrova::test
