#include "ChoiceParameterComponent.h"

#include <cmath>

namespace kestrova
{

ChoiceParameterComponent::ChoiceParameterComponent (juce::AudioProcessorEditor&,
                                                    juce::AudioProcessor& processorToUse,
                                                    juce::AudioProcessorParameter& parameterToShow)
    : ParameterComponent (processorToUse, parameterToShow),
      valueStrings (parameterToShow.getAllValueStrings())
{
    choiceBox.addItemList (valueStrings, 1);
    refreshFromParameter();

    choiceBox.onChange = [this]
    {
        auto& param = getParameter();

        if (param.getCurrentValueAsText() == choiceBox.getText())
            return;

        param.beginChangeGesture();
        param.setValueNotifyingHost (param.getValueForText (choiceBox.getText()));
        param.endChangeGesture();
    };

    addAndMakeVisible (choiceBox);
}

void ChoiceParameterComponent::refreshFromParameter()
{
    const auto& param = getParameter();
    auto index = valueStrings.indexOf (param.getCurrentValueAsText());

    // A text that is not among the value strings selects the nearest item; std::lrint rounds a
    // half to the even neighbour.
    if (index < 0)
        index = (int) std::lrint (param.getValue() * (float) (valueStrings.size() - 1));

    choiceBox.setSelectedItemIndex (index, juce::dontSendNotification);
}

void ChoiceParameterComponent::resized()
{
    auto area = getLocalBounds().reduced (0, 10);
    area.removeFromLeft (8);
    choiceBox.setBounds (area);
}

} // namespace kestrova
