/*
 * Declares the choice control. Its positions are the indices of the parameter's value strings,
 * which are read once at construction and never change. Enter and Space open the list, and a
 * screen reader hears it as expandable, and as expanded while the popup shows.
 */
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

    bool activateByUser() override;
    int getNumPositions() const override;
    int getCurrentPosition() const override;
    juce::AccessibleState withControlState (juce::AccessibleState state) const override;

private:
    void applyValueByUser (float normalisedValue) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::ComboBox choiceBox;
    const juce::StringArray valueStrings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceParameterComponent)
};

} // namespace kestrova
