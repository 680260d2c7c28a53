/*
 * Gives every parameter control one keyboard path. An arrow, page, Home or End key maps to a
 * position through positionAfterKey, and the position becomes a normalised value. setValueByUser
 * clamps that value, lets the subclass apply it and tells a screen reader that the value changed.
 */
#include "ParameterComponent.h"

#include "KeyboardStep.h"

namespace kestrova
{

ParameterComponent::ParameterComponent (juce::AudioProcessor& processorToUse, juce::AudioProcessorParameter& parameterToShow)
    : ParameterListener (processorToUse, parameterToShow)
{
    setWantsKeyboardFocus (true);
}

void ParameterComponent::setValueByUser (float normalisedValue)
{
    applyValueByUser (juce::jlimit (0.0f, 1.0f, normalisedValue));

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

bool ParameterComponent::keyPressed (const juce::KeyPress& key)
{
    const auto count = getNumPositions();

    if (const auto position = positionAfterKey (key, getCurrentPosition(), count))
    {
        // Position p among count maps to p / (count - 1): position 2 of 5 gives 0.5. A count of 1
        // divides by 1 and gives 0.
        setValueByUser ((float) *position / (float) juce::jmax (1, count - 1));
        return true;
    }

    // These keys are only reached when positionAfterKey has no move for the key.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
        return activateByUser();

    return false;
}

void ParameterComponent::makeInner (juce::Component& widget)
{
    widget.setWantsKeyboardFocus (false);
    widget.setAccessible (false);
}

} // namespace kestrova
