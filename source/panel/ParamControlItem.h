#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// A tree row of 40 pixels for one parameter; its component is the parameter's display row.
class ParamControlItem : public juce::TreeViewItem
{
public:
    ParamControlItem (juce::AudioProcessorEditor& editor, juce::AudioProcessorParameter& parameter);

    bool mightContainSubItems() override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;

private:
    juce::AudioProcessorEditor& editor;
    juce::AudioProcessorParameter& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamControlItem)
};

} // namespace kestrova
