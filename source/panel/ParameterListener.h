#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrova
{

// Watches one parameter. A change, on whatever thread, only raises a flag; a message-thread
// timer picks the flag up and asks the control to show the new value. The timer polls every
// 20 ms while changes arrive and slows by 10 ms per quiet tick down to every 250 ms.
class ParameterListener : private juce::AudioProcessorParameter::Listener,
                          private juce::AudioProcessorListener,
                          private juce::Timer
{
public:
    ParameterListener (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);
    ~ParameterListener() override;

    // Makes the control show the parameter's current value without sending any notification.
    virtual void refreshFromParameter() = 0;

    // The current polling interval in milliseconds.
    using juce::Timer::getTimerInterval;

protected:
    juce::AudioProcessorParameter& getParameter() const noexcept { return parameter; }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void audioProcessorParameterChanged (juce::AudioProcessor* changedProcessor, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor* changedProcessor, const ChangeDetails& details) override;
    void timerCallback() override;

    // The processor that owns the parameter; kept with it, though no operation here reads it.
    [[maybe_unused]] juce::AudioProcessor& processor;
    juce::AudioProcessorParameter& parameter;
    std::atomic<int> changePending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterListener)
};

} // namespace kestrova
