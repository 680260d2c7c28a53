/*
 * Builds the tree item for a parameter group by walking the group's nodes once, in the
 * constructor. Later tree queries only read the sub-items made there.
 */
#include "ParameterGroupItem.h"

#include "ParamControlItem.h"

namespace kestrova
{

ParameterGroupItem::ParameterGroupItem (juce::AudioProcessorEditor& editor, const juce::AudioProcessorParameterGroup& group)
    : name (group.getName())
{
    for (const auto* node : group)
    {
        if (auto* parameter = node->getParameter())
        {
            if (parameter->isAutomatable())
                addSubItem (new ParamControlItem (editor, *parameter));
        }
        else if (const auto* subGroup = node->getGroup())
        {
            // The sub-group is built in full first, so an empty one can be dropped. Release hands
            // ownership to the tree only when the item is kept.
            auto subItem = std::make_unique<ParameterGroupItem> (editor, *subGroup);

            if (subItem->getNumSubItems() > 0)
                addSubItem (subItem.release());
        }
    }
}

bool ParameterGroupItem::mightContainSubItems()
{
    return getNumSubItems() > 0;
}

std::unique_ptr<juce::Component> ParameterGroupItem::createItemComponent()
{
    return std::make_unique<juce::Label> (name, name);
}

} // namespace kestrova
