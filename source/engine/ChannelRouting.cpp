#include "ChannelRouting.h"

#include <algorithm>

namespace kestrova
{

void processChannels (TransientEngine& engine, float* const* channels, int numChannels,
                      int activeInputs, int activeOutputs, int numSamples)
{
    if (numSamples <= 0 || std::max (activeInputs, activeOutputs) > numChannels)
        return;

    float* const left = channels[0];

    if (activeInputs == 1 && activeOutputs == 1)
    {
        float discarded;
        for (int i = 0; i < numSamples; ++i)
            engine.processSample (left[i], 0.0f, left[i], discarded);
    }
    else if (activeInputs == 2 && activeOutputs == 2)
    {
        float* const right = channels[1];
        for (int i = 0; i < numSamples; ++i)
            engine.processSample (left[i], right[i], left[i], right[i]);
    }
    else if (activeInputs == 1 && activeOutputs == 2)
    {
        float* const right = channels[1];
        for (int i = 0; i < numSamples; ++i)
        {
            float l, r;
            engine.processSample (left[i], 0.0f, l, r);
            left[i] = l;
            right[i] = l;
        }
    }
    else if (activeInputs == 2 && activeOutputs == 1)
    {
        const float* const right = channels[1];
        for (int i = 0; i < numSamples; ++i)
        {
            float l, r;
            engine.processSample (left[i], right[i], l, r);
            left[i] = (r + l) * 0.5f;
        }
    }
}

} // namespace kestrova
