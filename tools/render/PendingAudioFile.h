#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kestrova
{

// An audio file written to a hidden temporary file beside its target and moved into place only
// once complete, so that a failure never leaves half a file behind.
class PendingAudioFile
{
public:
    explicit PendingAudioFile (const juce::File& target);

    // Returns an error, empty on success.
    juce::String open (juce::AudioFormat& format, double sampleRate, int channels, int bitsPerSample);

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Completes the file and moves it over the target; returns an error, empty on success.
    juce::String commit();

private:
    juce::TemporaryFile temporary;
    juce::FileOutputStream* stream = nullptr;         // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;  // closed before the temporary file goes
};

} // namespace kestrova
