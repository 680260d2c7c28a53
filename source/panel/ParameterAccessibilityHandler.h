#pragma once

#include "ParameterComponent.h"

namespace kestrova
{

// What a screen reader is told about a parameter control: the parameter's name as its title,
// what the parameter does as its description and its value in the parameter's own words ("8 dB").
// A slider's value is a number in the parameter's own units with its range and step as well.
// A value set by the screen reader goes through the control as the user's edit.
class ParameterAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    // `controlRole` is slider, toggleButton or comboBox.
    ParameterAccessibilityHandler (ParameterComponent& control, juce::AccessibilityRole controlRole);

    juce::String getTitle() const override;
    juce::String getDescription() const override;
    juce::AccessibleState getCurrentState() const override;

private:
    ParameterComponent& control;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAccessibilityHandler)
};

} // namespace kestrova
