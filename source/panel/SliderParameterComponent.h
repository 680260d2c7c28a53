#pragma once

#include "ParameterComponent.h"

namespace kestrova
{

// A horizontal slider over the parameter's normalised range with the value as text beside it.
// A float parameter whose ID carries a colour row shows its value text and track in the value
// colour.
class SliderParameterComponent : public ParameterComponent
{
public:
    SliderParameterComponent (juce::AudioProcessorEditor& editor, juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

    void refreshFromParameter() override;
    void resized() override;

    int getNumPositions() const override;
    int getCurrentPosition() const override;

private:
    void applyValueByUser (float normalisedValue) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void showValue();
    void valueChangedBySlider();

    juce::AudioParameterFloat* const floatParameter;
    juce::Slider valueSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label valueText;
    bool dragInProgress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderParameterComponent)
};

} // namespace kestrova
