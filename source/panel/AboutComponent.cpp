#include "AboutComponent.h"

#include "../editor/VexalEditor.h"
#include "../processor/JuceCompat.h"
#include "../processor/VexalProcessor.h"

namespace kestrova
{

namespace
{
// The editor that holds the panel; null while the processor has no active VexalEditor.
VexalEditor* activeVexalEditor (VexalProcessor& processor)
{
    return dynamic_cast<VexalEditor*> (processor.getActiveEditor());
}
} // namespace

const juce::Colour AboutComponent::backgroundColour { 0xfffffafa };

AboutComponent::AboutComponent (VexalProcessor& processorToUse)
    : processor (processorToUse)
{
    setLookAndFeel (&panelLookAndFeel);
    setOpaque (true);

    // One element for a screen reader, named by the heading, holding the text and the close
    // button; it takes the focus when it opens, so that a screen reader announces it.
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    headingLabel.setText ("About This Application", juce::dontSendNotification);
    headingLabel.setJustificationType (juce::Justification::centred);
    headingLabel.setFont (makeFont (15.0f, juce::Font::bold));
    headingLabel.setAccessible (false);
    addAndMakeVisible (headingLabel);
    setTitle (headingLabel.getText());

    aboutText = juce::StringArray { "KESTROVA V1 BETA",
                                    "Version:" JucePlugin_VersionString,
                                    "Developed by the Kestrova team",
                                    "(c) 2026 Kestrova Audio. All rights reserved.",
                                    "Build ID: 2837F996" }
                    .joinIntoString ("\n");

    infoLabel.setText (aboutText, juce::dontSendNotification);
    infoLabel.setJustificationType (juce::Justification::centred);
    infoLabel.setFont (makeFont (20.0f, juce::Font::plain));
    addAndMakeVisible (infoLabel);

    closeButton.setButtonText ("X");
    closeButton.setTitle ("Close");
    closeButton.setDescription ("Closes the About panel");
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);
}

AboutComponent::~AboutComponent()
{
    // The children still refer to panelLookAndFeel; detach it before anything is destroyed.
    setLookAndFeel (nullptr);
}

void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // Covering the editor is not enough: its button and tree must not take clicks or focus.
    if (isVisible())
    {
        if (auto* editor = activeVexalEditor (processor))
        {
            editor->showMenuButton.setVisible (false);
            editor->parameterTreeView.setVisible (false);
        }
    }
}

void AboutComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    closeButton.setBounds (w - 40, 10, 30, 30);

    const auto available = juce::jmax (0, h - 80);
    const auto share = h / 14 + 30;
    const auto headingShare = juce::jmin (available, share);
    const auto infoShare = juce::jmin (available - headingShare, share);

    headingLabel.setBounds (8, 35, juce::jmax (0, w - 16), juce::jmax (0, headingShare - 10));
    infoLabel.setBounds (3, headingShare + 10, juce::jmax (0, w - 6), infoShare + 60);
}

void AboutComponent::visibilityChanged()
{
    if (isShowing())
        grabKeyboardFocus();
}

void AboutComponent::close()
{
    auto* editor = activeVexalEditor (processor);

    if (editor != nullptr)
    {
        editor->showMenuButton.setVisible (true);
        editor->parameterTreeView.setVisible (true);
    }

    setVisible (false);

    // A keyboard user goes on from the button that brought the panel up.
    if (editor != nullptr && editor->focusMark.isShown())
        editor->showMenuButton.grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> AboutComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

} // namespace kestrova
