/*
 * Traces the three band gains sample by sample for the plot. It runs its own processor, prepared
 * with a block size of one, and makes one single-sample processBlock call per input frame, reading
 * each band's gainLog after every call.
 */
#include "GainTrace.h"

#include <cmath>

namespace kestrova
{

juce::String GainTrace::prepare (const HostSettings& host, const std::vector<ParameterSetting>& settings)
{
    frame.setSize (juce::jmax (host.inputChannels, host.outputChannels), 1);
    // Setting warnings collect in this local list and are dropped here; only an error is returned.
    juce::StringArray warningsAlreadyReported;
    return prepareAsHost (processor, { host.inputChannels, host.outputChannels, host.sampleRate, 1 },
                          settings, warningsAlreadyReported);
}

void GainTrace::process (const juce::AudioBuffer<float>& input, int numSamples, juce::int64 position, RenderPlot& plot)
{
    // gainLog is a natural logarithm.
    const auto decibelsPerNeper = static_cast<float> (20.0 / std::log (10.0));

    for (int i = 0; i < numSamples; ++i)
    {
        // Refilled for every sample, because processBlock works in place on frame; channels the
        // input lacks are fed silence.
        for (int channel = 0; channel < frame.getNumChannels(); ++channel)
            frame.setSample (channel, 0, channel < input.getNumChannels() ? input.getSample (channel, i) : 0.0f);

        processor.processBlock (frame, midi);

        std::array<float, 3> gainsDb {};

        // Each band's gainLog is multiplied by 20/ln 10, about 8.686, to give decibels; for
        // example, -0.115 becomes about -1.0 dB.
        for (size_t band = 0; band < gainsDb.size(); ++band)
            gainsDb[band] = processor.engine.bands[band].gainLog * decibelsPerNeper;

        plot.addGains (position + i, gainsDb);
    }
}

} // namespace kestrova
