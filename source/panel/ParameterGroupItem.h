#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// A tree item for a parameter group, built with all the items below it. Only automatable
// parameters get rows, and sub-groups with nothing to show are left out.
class ParameterGroupItem : public juce::TreeViewItem
{
public:
    ParameterGroupItem (juce::AudioProcessorEditor& editor, const juce::AudioProcessorParameterGroup& group);

    bool mightContainSubItems() override;
    std::unique_ptr<juce::Component> createItemComponent() override;

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterGroupItem)
};

} // namespace kestrova
