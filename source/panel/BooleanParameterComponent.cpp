#include "BooleanParameterComponent.h"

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
        if (isParameterOn() == toggle.getToggleState())
            return;

        auto& param = getParameter();
        param.beginChangeGesture();
        param.setValueNotifyingHost (toggle.getToggleState() ? 1.0f : 0.0f);
        param.endChangeGesture();
    };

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

bool BooleanParameterComponent::isParameterOn() const
{
    return getParameter().getValue() >= 0.5f;
}

} // namespace kestrova
