/*
 * Declares the boolean control, which gives the keyboard two positions and gives Enter and Space a
 * flip. A screen reader hears it as checkable. Each of these answers is read from the parameter,
 * not from the toggle the control holds.
 */
#pragma once

#include "ParameterComponent.h"

namespace kestrova
{

// A toggle for a boolean parameter: on from the normalised value 0.5 up.
class BooleanParameterComponent : public ParameterComponent
{
public:
    BooleanParameterComponent (juce::AudioProcessorEditor& editor, juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

    void refreshFromParameter() override;
    void resized() override;

    bool activateByUser() override;
    int getNumPositions() const override;
    int getCurrentPosition() const override;
    juce::AccessibleState withControlState (juce::AccessibleState state) const override;

private:
    void applyValueByUser (float normalisedValue) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The shared test of the parameter's state used by the constructor, the refresh, the flip, the
    // position and the checked state.
    bool isParameterOn() const;

    juce::ToggleButton toggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BooleanParameterComponent)
};

} // namespace kestrova
