#include "GuardedFloatParameter.h"

#include <cmath>

namespace kestrova
{

GuardedFloatParameter::GuardedFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                              juce::NormalisableRange<float> normalisableRange, float defaultValue,
                                              const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterID, parameterName, normalisableRange, defaultValue, attributes),
      lastValue (get())
{
}

GuardedFloatParameter::~GuardedFloatParameter()
{
    cancelPendingUpdate();
}

void GuardedFloatParameter::valueChanged (float newValue)
{
    if (! std::isnan (newValue))
    {
        lastValue.store (newValue, std::memory_order_relaxed);
        return;
    }

    // Stores the previous value again at once, before any listener reads the NaN; the listeners
    // hear that value, and the host hears it from the message thread.
    juce::AudioParameterFloat::operator= (lastValue.load (std::memory_order_relaxed));

    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
    else
        mendHeld.store (true, std::memory_order_relaxed);
}

void GuardedFloatParameter::releaseHeldMend() noexcept
{
    if (mendHeld.load (std::memory_order_relaxed) && mendHeld.exchange (false, std::memory_order_relaxed))
        triggerAsyncUpdate();
}

void GuardedFloatParameter::handleAsyncUpdate()
{
    setValueNotifyingHost (convertTo0to1 (get()));
}

} // namespace kestrova
