/*
 * Shows a choice parameter as a combo box whose items are the parameter's value strings. A
 * selection in the box sends the parameter the value for the chosen text inside a gesture.
 * refreshFromParameter selects the matching item without notification. A key or screen reader edit
 * goes through applyValueByUser, which selects an item with notification so that the box's
 * onChange sends it. Enter, Space and a screen reader's press open the popup.
 */
#include "ChoiceParameterComponent.h"

#include "ParameterAccessibilityHandler.h"

#include <cmath>

namespace kestrova
{

ChoiceParameterComponent::ChoiceParameterComponent (juce::AudioProcessorEditor&,
                                                    juce::AudioProcessor& processorToUse,
                                                    juce::AudioProcessorParameter& parameterToShow)
    : ParameterComponent (processorToUse, parameterToShow),
      valueStrings (parameterToShow.getAllValueStrings())
{
    // Item IDs start at 1 because a combo box reserves ID 0 for no selection; positions everywhere
    // else are indices from 0.
    choiceBox.addItemList (valueStrings, 1);
    refreshFromParameter();

    choiceBox.onChange = [this]
    {
        auto& param = getParameter();

        // Nothing is sent when the chosen text is already the parameter's text, so no empty
        // gesture reaches the host.
        if (param.getCurrentValueAsText() == choiceBox.getText())
            return;

        param.beginChangeGesture();
        param.setValueNotifyingHost (param.getValueForText (choiceBox.getText()));
        param.endChangeGesture();
    };

    makeInner (choiceBox);
    addAndMakeVisible (choiceBox);
}

void ChoiceParameterComponent::refreshFromParameter()
{
    choiceBox.setSelectedItemIndex (getCurrentPosition(), juce::dontSendNotification);
}

bool ChoiceParameterComponent::activateByUser()
{
    choiceBox.showPopup();
    return true;
}

int ChoiceParameterComponent::getNumPositions() const
{
    return valueStrings.size();
}

int ChoiceParameterComponent::getCurrentPosition() const
{
    const auto& param = getParameter();
    const auto index = valueStrings.indexOf (param.getCurrentValueAsText());

    // A text that is not among the value strings selects the nearest item; std::lrint rounds a
    // half to the even neighbour.
    return index >= 0 ? index : (int) std::lrint (param.getValue() * (float) (valueStrings.size() - 1));
}

juce::AccessibleState ChoiceParameterComponent::withControlState (juce::AccessibleState state) const
{
    state = state.withExpandable();
    return choiceBox.isPopupActive() ? state.withExpanded() : state.withCollapsed();
}

void ChoiceParameterComponent::applyValueByUser (float normalisedValue)
{
    // From the item the parameter holds, which a host may have changed since the last tick.
    refreshFromParameter();
    // A key's position comes back exactly: with five strings, position 3 arrives as 0.75, and 0.75
    // x 4 = 3.
    choiceBox.setSelectedItemIndex (juce::roundToInt (normalisedValue * (float) (valueStrings.size() - 1)), juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceParameterComponent::createAccessibilityHandler()
{
    return std::make_unique<ParameterAccessibilityHandler> (*this, juce::AccessibilityRole::comboBox);
}

void ChoiceParameterComponent::resized()
{
    auto area = getLocalBounds().reduced (0, 10);
    area.removeFromLeft (8);
    choiceBox.setBounds (area);
}

} // namespace kestrova
