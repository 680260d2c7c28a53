/*
 * Makes a parameter a leaf row of a tree view, 40 pixels high, whose component is a fresh display
 * row built for that parameter each time the tree asks.
 */
#include "ParamControlItem.h"

#include "ParameterDisplayComponent.h"

namespace kestrova
{

ParamControlItem::ParamControlItem (juce::AudioProcessorEditor& editorToUse, juce::AudioProcessorParameter& parameterToShow)
    : editor (editorToUse),
      parameter (parameterToShow)
{
}

bool ParamControlItem::mightContainSubItems()
{
    return false;
}

int ParamControlItem::getItemHeight() const
{
    return 40;
}

std::unique_ptr<juce::Component> ParamControlItem::createItemComponent()
{
    return std::make_unique<ParameterDisplayComponent> (editor, parameter);
}

} // namespace kestrova
