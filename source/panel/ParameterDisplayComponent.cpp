/*
 * Builds one panel row per parameter and keeps its name current. The constructor picks a control
 * from what the parameter reports and registers with the processor as a listener. When the
 * processor reports changed parameter info, the row re-reads the name and refreshes the control on
 * the message thread. Right clicks on the row open the host's menu for the parameter.
 */
#include "ParameterDisplayComponent.h"

#include "BooleanParameterComponent.h"
#include "ChoiceParameterComponent.h"
#include "SliderParameterComponent.h"
#include "SwitchParameterComponent.h"

namespace kestrova
{
namespace
{
// The control that suits what the parameter reports about itself; the first match wins.
std::unique_ptr<ParameterComponent> createControl (juce::AudioProcessorEditor& editor, juce::AudioProcessorParameter& parameter)
{
    auto& processor = editor.processor;

    // The checks run in this order, so a boolean parameter that also reports two steps gets the
    // boolean control, not the switch.
    if (parameter.isBoolean())
        return std::make_unique<BooleanParameterComponent> (editor, processor, parameter);

    if (parameter.getNumSteps() == 2)
        return std::make_unique<SwitchParameterComponent> (editor, processor, parameter);

    const auto valueStrings = parameter.getAllValueStrings();

    // The value strings count as choices when their number is within one of the step count. With 4
    // steps, 3 to 5 strings give a choice control, while 6 strings or an empty list fall through
    // to the slider.
    if (! valueStrings.isEmpty() && std::abs (parameter.getNumSteps() - valueStrings.size()) <= 1)
        return std::make_unique<ChoiceParameterComponent> (editor, processor, parameter);

    return std::make_unique<SliderParameterComponent> (editor, processor, parameter);
}
} // namespace

ParameterDisplayComponent::ParameterDisplayComponent (juce::AudioProcessorEditor& editorToUse, juce::AudioProcessorParameter& parameterToShow)
    : editor (editorToUse),
      parameter (parameterToShow)
{
    editor.processor.addListener (this);

    nameLabel.setText (parameter.getName (128), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredRight);
    // Clicks on the name reach the row, which offers the host's menu for the parameter.
    nameLabel.setInterceptsMouseClicks (false, false);
    // Screen readers hear the name as the control's title, once.
    nameLabel.setAccessible (false);
    addAndMakeVisible (nameLabel);

    control = createControl (editor, parameter);
    addAndMakeVisible (*control);

    setSize (400, 40);
}

ParameterDisplayComponent::~ParameterDisplayComponent()
{
    // A queued refresh is dropped first, so none runs on a destroyed row.
    cancelPendingUpdate();
    editor.processor.removeListener (this);
}

void ParameterDisplayComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    // Either lookup can give null, when there is no host context or the host has no menu for this
    // parameter, and then no menu opens.
    if (auto* context = editor.getHostContext())
        if (auto menu = context->getContextMenuForParameter (&parameter))
            menu->getEquivalentPopupMenu().showMenuAsync (juce::PopupMenu::Options()
                                                              .withTargetComponent (this)
                                                              .withMousePosition());
}

void ParameterDisplayComponent::resized()
{
    auto area = getLocalBounds();

    // The name takes a fixed 100 px and the control gets the rest, which is 300 px at the default
    // width of 400.
    nameLabel.setBounds (area.removeFromLeft (100));
    control->setBounds (area);
}

std::unique_ptr<juce::AccessibilityHandler> ParameterDisplayComponent::createAccessibilityHandler()
{
    // The row is its control to a screen reader: the control carries the name, value and description.
    return createIgnoredAccessibilityHandler (*this);
}

void ParameterDisplayComponent::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
}

void ParameterDisplayComponent::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (! details.parameterInfoChanged)
        return;

    // The label and control are only touched on the message thread. A call made there updates at
    // once and cancels any queued update so it does not run twice; calls from other threads
    // coalesce into one async update.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void ParameterDisplayComponent::handleAsyncUpdate()
{
    nameLabel.setText (parameter.getName (128), juce::dontSendNotification);
    control->refreshFromParameter();
}

} // namespace kestrova
