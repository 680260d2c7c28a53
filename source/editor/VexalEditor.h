#pragma once

#include "FocusMark.h"

#include "../panel/AboutComponent.h"
#include "../panel/ParameterGroupItem.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova
{

class VexalProcessor;

// The plug-in window: a fixed 550 x 500 panel with the logo, title, tagline, the "Show Menu"
// button, the parameter tree and the hidden About panel.
class VexalEditor : public juce::AudioProcessorEditor,
                    public juce::ComponentMovementWatcher
{
public:
    explicit VexalEditor (VexalProcessor& p);
    ~VexalEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    // Opens the main menu below the "Show Menu" button and returns at once.
    void showMenu();

    // Declared so that dependants are destroyed first: the tree view before the item it shows.
    AboutComponent aboutPanel;
    VexalProcessor& processorRef;
    std::shared_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Label titleLabel;
    juce::Label taglineLabel;
    juce::TextButton showMenuButton;
    std::unique_ptr<juce::Drawable> logoDrawable;
    ParameterGroupItem parameterRootItem;
    juce::TreeView parameterTreeView;
    FocusMark focusMark { *this };

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexalEditor)
};

} // namespace kestrova
