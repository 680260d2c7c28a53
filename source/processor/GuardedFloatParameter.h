#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrova
{

// A float parameter that never keeps a NaN a host sends: the value stays as it was, and the host
// is told that value again from the message thread, so that its own copy is mended too. An
// infinite or out-of-range normalised value needs no help: the range already limits it.
class GuardedFloatParameter : public juce::AudioParameterFloat,
                              private juce::AsyncUpdater
{
public:
    GuardedFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                           juce::NormalisableRange<float> normalisableRange, float defaultValue,
                           const juce::AudioParameterFloatAttributes& attributes);
    ~GuardedFloatParameter() override;

    // Called by the audio callback: sends the mend that valueChanged held back, if any.
    void releaseHeldMend() noexcept;

protected:
    void valueChanged (float newValue) override;

private:
    void handleAsyncUpdate() override;

    // The last value that was a number: what a NaN leaves in place.
    std::atomic<float> lastValue;

    // A NaN that arrives on another thread than the message thread arrives inside a host's call
    // into the plug-in's wrapper, and a wrapper may drop whatever the plug-in reports from any
    // thread until that call is over (JUCE's LV2 wrapper does). Its mend waits for the next audio
    // callback, which always comes after that call.
    std::atomic<bool> mendHeld { false };
};

} // namespace kestrova
