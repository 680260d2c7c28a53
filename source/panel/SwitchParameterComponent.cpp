#include "SwitchParameterComponent.h"

#include "ParameterAccessibilityHandler.h"

#include <cmath>

namespace kestrova
{
namespace
{
constexpr int switchRadioGroup = 293847;
} // namespace

SwitchParameterComponent::SwitchParameterComponent (juce::AudioProcessorEditor&,
                                                    juce::AudioProcessor& processorToUse,
                                                    juce::AudioProcessorParameter& parameterToShow)
    : ParameterComponent (processorToUse, parameterToShow)
{
    for (auto* button : { &leftButton, &rightButton })
    {
        button->setRadioGroupId (switchRadioGroup);
        button->setClickingTogglesState (true);
    }

    leftButton.setButtonText (getParameter().getText (0.0f, 16));
    rightButton.setButtonText (getParameter().getText (1.0f, 16));

    leftButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    rightButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    leftButton.setToggleState (true, juce::dontSendNotification);
    refreshFromParameter();

    // Clicking either button changes the right one's state, through the radio group.
    rightButton.onStateChange = [this] { rightButtonStateChanged(); };

    makeInner (leftButton);
    makeInner (rightButton);
    addAndMakeVisible (leftButton);
    addAndMakeVisible (rightButton);
}

void SwitchParameterComponent::refreshFromParameter()
{
    const auto on = isParameterOn();

    if (rightButton.getToggleState() != on)
    {
        rightButton.setToggleState (on, juce::dontSendNotification);
        leftButton.setToggleState (! on, juce::dontSendNotification);
    }
}

void SwitchParameterComponent::resized()
{
    auto area = getLocalBounds().reduced (0, 8);
    area.removeFromLeft (8);

    leftButton.setBounds (area.removeFromLeft (80));
    rightButton.setBounds (area.removeFromLeft (80));
}

bool SwitchParameterComponent::activateByUser()
{
    setValueByUser (isParameterOn() ? 0.0f : 1.0f);
    return true;
}

int SwitchParameterComponent::getNumPositions() const
{
    return 2;
}

int SwitchParameterComponent::getCurrentPosition() const
{
    return isParameterOn() ? 1 : 0;
}

juce::AccessibleState SwitchParameterComponent::withControlState (juce::AccessibleState state) const
{
    state = state.withCheckable();
    return isParameterOn() ? state.withChecked() : state;
}

void SwitchParameterComponent::applyValueByUser (float normalisedValue)
{
    // From the state the parameter holds, which a host may have changed since the last tick. The
    // radio group turns the other button off, and the right button's handler sends the change.
    refreshFromParameter();
    (normalisedValue >= 0.5f ? rightButton : leftButton).setToggleState (true, juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> SwitchParameterComponent::createAccessibilityHandler()
{
    return std::make_unique<ParameterAccessibilityHandler> (*this, juce::AccessibilityRole::toggleButton);
}

bool SwitchParameterComponent::isParameterOn() const
{
    const auto& param = getParameter();
    const auto valueStrings = param.getAllValueStrings();

    if (valueStrings.isEmpty())
        return param.getValue() > 0.5f;

    auto index = valueStrings.indexOf (param.getCurrentValueAsText());

    // A text that is not among the value strings falls back to the nearest step; std::lrint
    // rounds a half to the even neighbour.
    if (index < 0)
        index = (int) std::lrint (param.getValue());

    return index == 1;
}

void SwitchParameterComponent::rightButtonStateChanged()
{
    const auto on = rightButton.getToggleState();

    // Hover and press changes land here too; only a change of the switch's state is an edit.
    if (on == isParameterOn())
        return;

    auto& param = getParameter();
    param.beginChangeGesture();

    if (param.getAllValueStrings().isEmpty())
        param.setValueNotifyingHost (on ? 1.0f : 0.0f);
    else
        param.setValueNotifyingHost (param.getValueForText ((on ? rightButton : leftButton).getButtonText()));

    param.endChangeGesture();
}

} // namespace kestrova
