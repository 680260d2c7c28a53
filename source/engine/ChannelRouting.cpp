/*
 * Maps the host's active input and output counts onto the engine's stereo block call, working in
 * place over the channel buffers.
 */
#include "ChannelRouting.h"

#include <algorithm>

namespace kestrova
{

void processChannels (TransientEngine& engine, float* const* channels, int numChannels,
                      int activeInputs, int activeOutputs, int numSamples)
{
    // Nothing is touched for an empty block or when a routing would reach past numChannels.
    if (numSamples <= 0 || std::max (activeInputs, activeOutputs) > numChannels)
        return;

    float* const left = channels[0];

    if (activeInputs == 1 && activeOutputs == 1)
    {
        engine.processBlock (left, nullptr, left, nullptr, numSamples);
    }
    else if (activeInputs == 2 && activeOutputs == 2)
    {
        engine.processBlock (left, channels[1], left, channels[1], numSamples);
    }
    else if (activeInputs == 1 && activeOutputs == 2)
    {
        // The mono result is copied to the second channel.
        engine.processBlock (left, nullptr, left, nullptr, numSamples);
        std::copy (left, left + numSamples, channels[1]);
    }
    else if (activeInputs == 2 && activeOutputs == 1)
    {
        // The right result needs room of its own: the second channel is input only here.
        const float* const right = channels[1];
        for (int start = 0; start < numSamples; start += TransientEngine::blockChunk)
        {
            // Chunks of at most blockChunk frames fit the stack buffer rightOut.
            const int n = std::min (TransientEngine::blockChunk, numSamples - start);
            float rightOut[TransientEngine::blockChunk];
            engine.processBlock (left + start, right + start, left + start, rightOut, n);
            // Stereo to mono folds the two results to their mean, e.g. 0.4 and 0.2 give 0.3.
            for (int i = 0; i < n; ++i)
                left[start + i] = (rightOut[i] + left[start + i]) * 0.5f;
        }
    }
}

} // namespace kestrova
