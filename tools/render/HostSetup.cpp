/*
 * Prepares a processor the way a host does before an offline render. It sets the bus layout first,
 * then each parameter setting in order, then the non-realtime flag, the rate and the block size,
 * and finally calls prepareToPlay.
 */
#include "HostSetup.h"

#include "ParameterSettings.h"

namespace kestrova
{
namespace
{
// One channel maps to mono; any other count maps to stereo.
juce::AudioChannelSet channelSetFor (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

juce::String prepareAsHost (juce::AudioProcessor& processor, const HostSettings& host,
                            const std::vector<ParameterSetting>& settings, juce::StringArray& warnings)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (host.inputChannels));
    layout.outputBuses.add (channelSetFor (host.outputChannels));

    if (! processor.setBusesLayout (layout))
        return "the processor refused " + juce::String (host.inputChannels) + " input and "
             + juce::String (host.outputChannels) + " output channels";

    for (const auto& setting : settings)
    {
        const auto outcome = applyParameterSetting (processor, setting);

        // The first failing setting ends preparation, leaving the earlier settings applied and
        // prepareToPlay uncalled.
        if (outcome.error.isNotEmpty())
            return outcome.error;

        if (outcome.warning.isNotEmpty())
            warnings.add (outcome.warning);
    }

    processor.setNonRealtime (true);
    // Stored before prepareToPlay, so that the processor's getSampleRate and getBlockSize already
    // report these values during it.
    processor.setRateAndBufferSizeDetails (host.sampleRate, host.blockSize);
    processor.prepareToPlay (host.sampleRate, host.blockSize);
    return {};
}

} // namespace kestrova
