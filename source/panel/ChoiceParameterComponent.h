#pragma once

#include "ParameterComponent.h"

namespace kestrova
{

// A drop-down list of the parameter's value strings.
class ChoiceParameterComponent : public ParameterComponent
{
public:
    ChoiceParameterComponent (juce::AudioProcessorEditor& editor, juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

    void refreshFromParameter() override;
    void resized() override;

private:
    juce::ComboBox choiceBox;
    const juce::StringArray valueStrings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceParameterComponent)
};

} // namespace kestrova
