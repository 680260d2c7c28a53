/*
 * Generates a repeatable stereo test signal, checks buffers for non-finite samples and runs the
 * signal through an instance in varying block sizes. The signal is indexed by absolute sample, so
 * consecutive blocks join without a seam.
 */
#include "TestSignal.h"

#include <algorithm>
#include <cmath>

namespace kestrova
{

float testSignalSample (int64_t index, int channel)
{
    // The envelope restarts every 4800 samples while the sine uses the full index, so at index
    // 4800 the envelope is back at 1 and the sine carries on; channel 1's sine runs one sample
    // ahead of channel 0's.
    return 0.5f * std::exp (-0.002f * static_cast<float> (index % 4800))
         * std::sin (0.05f * static_cast<float> (index + channel));
}

void fillTestSignal (juce::AudioBuffer<float>& buffer, int64_t firstIndex, int numSamples)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, testSignalSample (firstIndex + i, channel));
}

bool isFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

std::vector<float> processTestSignal (juce::AudioPluginInstance& instance, int numSamples,
                                      const std::vector<int>& blockSizes)
{
    const auto largest = *std::max_element (blockSizes.begin(), blockSizes.end());
    juce::AudioBuffer<float> buffer (2, juce::jmax (largest, 1));
    juce::MidiBuffer midi;
    std::vector<float> output (2 * static_cast<size_t> (numSamples));
    int done = 0;

    for (size_t block = 0; done < numSamples; ++block)
    {
        // The last block is cut to what remains, so 1000 samples in blocks of 512 become 512 and
        // 488; sizes must be positive, or `done` never advances.
        const auto size = juce::jmin (blockSizes[block % blockSizes.size()], numSamples - done);
        buffer.setSize (2, size, false, false, true);
        fillTestSignal (buffer, done, size);
        instance.processBlock (buffer, midi);

        // Output is laid out channel after channel, with channel 1 starting at index numSamples.
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (buffer.getReadPointer (channel), size,
                         output.begin() + channel * numSamples + done);

        done += size;
    }

    return output;
}

} // namespace kestrova
