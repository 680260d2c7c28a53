/*
 * Shows a boolean parameter as one toggle button and keeps the two in step both ways. A click on
 * the toggle sends the new state to the host inside a gesture. refreshFromParameter copies the
 * parameter's state back without notification. A key or screen reader edit goes through
 * applyValueByUser, which drives the toggle with notification so that its onClick sends the value
 * just as a click would.
 */
#include "BooleanParameterComponent.h"

#include "ParameterAccessibilityHandler.h"

namespace kestrova
{

BooleanParameterComponent::BooleanParameterComponent (juce::AudioProcessorEditor&,
                                                      juce::AudioProcessor& processorToUse,
                                                      juce::AudioProcessorParameter& parameterToShow)
    : ParameterComponent (processorToUse, parameterToShow)
{
    toggle.setToggleState (isParameterOn(), juce::dontSendNotification);

    toggle.onClick = [this]
    {
        // Nothing is sent when the toggle already agrees with the parameter, so an unchanged state
        // opens no empty gesture.
        if (isParameterOn() == toggle.getToggleState())
            return;

        auto& param = getParameter();
        param.beginChangeGesture();
        param.setValueNotifyingHost (toggle.getToggleState() ? 1.0f : 0.0f);
        param.endChangeGesture();
    };

    makeInner (toggle);
    addAndMakeVisible (toggle);
}

void BooleanParameterComponent::refreshFromParameter()
{
    toggle.setToggleState (isParameterOn(), juce::dontSendNotification);
}

void BooleanParameterComponent::resized()
{
    auto area = getLocalBounds().reduced (0, 10);
    area.removeFromLeft (8);
    toggle.setBounds (area);
}

bool BooleanParameterComponent::activateByUser()
{
    // Flips from the parameter's state rather than the toggle's: a value of 0.7 reads as on and
    // sends 0.
    setValueByUser (isParameterOn() ? 0.0f : 1.0f);
    return true;
}

int BooleanParameterComponent::getNumPositions() const
{
    return 2;
}

int BooleanParameterComponent::getCurrentPosition() const
{
    return isParameterOn() ? 1 : 0;
}

juce::AccessibleState BooleanParameterComponent::withControlState (juce::AccessibleState state) const
{
    state = state.withCheckable();
    return isParameterOn() ? state.withChecked() : state;
}

void BooleanParameterComponent::applyValueByUser (float normalisedValue)
{
    // From the state the parameter holds, which a host may have changed since the last tick.
    refreshFromParameter();
    // After the refresh the toggle changes, and so notifies, only on a real change: with the
    // parameter on and normalisedValue 0.2, the toggle goes off and onClick sends 0.
    toggle.setToggleState (normalisedValue >= 0.5f, juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> BooleanParameterComponent::createAccessibilityHandler()
{
    return std::make_unique<ParameterAccessibilityHandler> (*this, juce::AccessibilityRole::toggleButton);
}

bool BooleanParameterComponent::isParameterOn() const
{
    return getParameter().getValue() >= 0.5f;
}

} // namespace kestrova
