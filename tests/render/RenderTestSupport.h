#pragma once

#include "../support/GoldenStimuli.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <string>
#include <vector>

namespace kestrova::test
{

// The sample rate of the tests' input files.
constexpr double testSampleRate = 48000.0;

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

struct CommandResult
{
    int exitCode;
    std::string out, err;
};

// Runs the render command in this process with `folder` as the working directory; `terminal`
// says whether its error stream is taken for a terminal, which gets the progress bar.
CommandResult runCommand (const juce::File& folder, const juce::StringArray& arguments, bool terminal = false);

// A stretch of the demo loop (kick, snare and hats) at 48 kHz in one or two channels.
juce::AudioBuffer<float> drumExcerpt (int channels, int numSamples = 24000, int offset = 20000);

// Every file and folder under `folder`, hidden ones included, with its size.
std::map<juce::String, juce::int64> contentsOf (const juce::File& folder);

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
