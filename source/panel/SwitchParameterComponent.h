#pragma once

#include "ParameterComponent.h"

namespace kestrova
{

// Two buttons drawn as one segmented switch for a parameter with two steps: the left one for
// its off state (normalised 0), the right one for its on state (normalised 1).
class SwitchParameterComponent : public ParameterComponent
{
public:
    SwitchParameterComponent (juce::AudioProcessorEditor& editor, juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

    void refreshFromParameter() override;
    void resized() override;

    bool activateByUser() override;
    int getNumPositions() const override;
    int getCurrentPosition() const override;
    juce::AccessibleState withControlState (juce::AccessibleState state) const override;

private:
    void applyValueByUser (float normalisedValue) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool isParameterOn() const;
    void rightButtonStateChanged();

    juce::TextButton leftButton;
    juce::TextButton rightButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameterComponent)
};

} // namespace kestrova
