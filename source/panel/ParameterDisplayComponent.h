#pragma once

#include "ParameterComponent.h"

namespace kestrova
{

// One row of the parameter panel: the parameter's name on the left and the control that suits
// the parameter on the right. A right click on the name area opens the host's menu for the
// parameter, when the host offers one.
class ParameterDisplayComponent : public juce::Component,
                                  private juce::AudioProcessorListener,
                                  private juce::AsyncUpdater
{
public:
    ParameterDisplayComponent (juce::AudioProcessorEditor& editor, juce::AudioProcessorParameter& parameter);
    ~ParameterDisplayComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorEditor& editor;
    juce::AudioProcessorParameter& parameter;
    juce::Label nameLabel;
    std::unique_ptr<ParameterComponent> control;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterDisplayComponent)
};

} // namespace kestrova
