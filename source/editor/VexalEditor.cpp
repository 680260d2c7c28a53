#include "VexalEditor.h"

#include "../processor/JuceCompat.h"
#include "../processor/VexalProcessor.h"

#include <BinaryData.h>

namespace kestrova
{

namespace
{
// One tooltip window serves every open editor in the process; it lives as long as one of
// them holds it, and the next editor after that makes a new one.
std::shared_ptr<juce::TooltipWindow> sharedTooltipWindow()
{
    struct SharedTooltip
    {
        juce::SpinLock lock;
        std::weak_ptr<juce::TooltipWindow> window;
    };

    static SharedTooltip shared;

    const juce::SpinLock::ScopedLockType scopedLock (shared.lock);

    if (auto existing = shared.window.lock())
        return existing;

    auto created = std::make_shared<juce::TooltipWindow>();
    shared.window = created;
    return created;
}

// 0 for an item without sub-items, otherwise one more than its deepest sub-item.
int treeDepth (const juce::TreeViewItem& item)
{
    auto depth = 0;

    for (int i = 0; i < item.getNumSubItems(); ++i)
        depth = juce::jmax (depth, treeDepth (*item.getSubItem (i)) + 1);

    return depth;
}
} // namespace

VexalEditor::VexalEditor (VexalProcessor& p)
    : juce::AudioProcessorEditor (p),
      juce::ComponentMovementWatcher (this),
      aboutPanel (p),
      processorRef (p),
      tooltipWindow (sharedTooltipWindow()),
      parameterRootItem (*this, p.getParameterTree()),
      parameterTreeView (juce::String())
{
    setResizable (false, false);
    setSize (550, 500);

    tooltipWindow->setMillisecondsBeforeTipAppears (1000);

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    // Tab goes round the window's controls and stays inside the plug-in.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // The tree keeps the position resized() gave it but is wide enough for every level.
    parameterTreeView.setSize (480 + parameterTreeView.getIndentSize() * treeDepth (parameterRootItem), 300);
    parameterTreeView.setDefaultOpenness (true);
    parameterTreeView.setRootItemVisible (false);
    parameterTreeView.setRootItem (&parameterRootItem);
    // The rows' controls are the keyboard stops; the tree and its scrolling area would be empty ones.
    parameterTreeView.setWantsKeyboardFocus (false);
    parameterTreeView.getViewport()->setWantsKeyboardFocus (false);
    parameterTreeView.setTitle ("Parameters");
    addAndMakeVisible (parameterTreeView);

    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (makeFont (32.0f, juce::Font::plain));
    titleLabel.setText ("KESTROVA V1 BETA", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    taglineLabel.setJustificationType (juce::Justification::centred);
    taglineLabel.setFont (makeFont (20.0f, juce::Font::plain));
    taglineLabel.setText ("Three-band transient shaper", juce::dontSendNotification);
    addAndMakeVisible (taglineLabel);

    // The title's and the tagline's bounds reach down over the first rows of the tree, in front of
    // them: the two are only text, and leave every click to what lies under them.
    titleLabel.setInterceptsMouseClicks (false, false);
    taglineLabel.setInterceptsMouseClicks (false, false);

    // A screen reader names the window by its title and tagline, so the labels are not read again.
    setTitle (titleLabel.getText());
    setDescription (taglineLabel.getText());
    titleLabel.setAccessible (false);
    taglineLabel.setAccessible (false);

    showMenuButton.setButtonText ("Show Menu");
    showMenuButton.setDescription ("Opens the menu with the About entry");
    showMenuButton.onClick = [this] { showMenu(); };

    // The logo is drawn by paint() rather than added as a child, scaled to about 90 x 80.
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::logo_svg, BinaryData::logo_svgSize);
    logoDrawable->setBounds (0, 0, getWidth(), getHeight());
    logoDrawable->setTransform (juce::AffineTransform::scale (90.0f / (float) getWidth(),
                                                              80.0f / (float) getHeight()));

    addAndMakeVisible (showMenuButton);
    addChildComponent (aboutPanel);
}

VexalEditor::~VexalEditor()
{
    // An open menu must not outlive the editor and call back into it.
    juce::PopupMenu::dismissAllActiveMenus();
}

void VexalEditor::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

void VexalEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    if (! aboutPanel.isVisible())
        logoDrawable->draw (g, 1.0f, juce::AffineTransform::translation (12.0f, 21.0f));
}

void VexalEditor::paintOverChildren (juce::Graphics& g)
{
    focusMark.paint (g, aboutPanel.isVisible() ? AboutComponent::backgroundColour
                                               : getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

bool VexalEditor::keyPressed (const juce::KeyPress& key)
{
    const auto tab = juce::KeyPress (juce::KeyPress::tabKey);
    const auto shiftTab = juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    if (key == tab || key == shiftTab)
    {
        focusMark.keyboardMovedFocus();

        // From a control the window moves the focus on once the key is left to it. The editor
        // itself, which takes the focus when it opens, has no neighbour inside the window: Tab
        // goes to the first control, Shift+Tab to the last.
        if (! hasKeyboardFocus (false))
            return false;

        const auto stops = createKeyboardFocusTraverser()->getAllComponents (this);

        if (stops.empty())
            return false;

        (key == shiftTab ? stops.back() : stops.front())->grabKeyboardFocus();
        return true;
    }

    if (key == juce::KeyPress::escapeKey && aboutPanel.isVisible())
    {
        focusMark.keyboardMovedFocus();
        aboutPanel.close();
        return true;
    }

    // A button presses itself on Enter; Space presses it as well.
    if (key == juce::KeyPress::spaceKey)
    {
        if (auto* button = dynamic_cast<juce::Button*> (getCurrentlyFocusedComponent()); button != nullptr && isParentOf (button))
        {
            button->triggerClick();
            return true;
        }
    }

    // Everything else goes on to the host: its transport, undo and other shortcuts.
    return false;
}

void VexalEditor::modifierKeysChanged (const juce::ModifierKeys&)
{
    // Deliberately not passed on to the parent: the host's window has no use for them.
}

void VexalEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    aboutPanel.setBounds (0, 0, w, h);

    const auto w6 = juce::jmax (w - 6, 0);
    const auto h6 = juce::jmax (h - 6, 0);
    const auto bottomStrip = juce::jmin (h6, h / 8);

    const auto w20 = juce::jmax (w - 20, 0);
    const auto h20 = juce::jmax (h - 20, 0);
    const auto titleShare = juce::jmin (h20, 100);
    const auto taglineShare = juce::jmin (h20 - titleShare, 100);

    titleLabel.setBounds (50, -30, w20, titleShare + 80);
    taglineLabel.setBounds (10, titleShare - 30, w20, taglineShare + 80);
    parameterTreeView.setBounds (11, h6 - bottomStrip - 224, juce::jmax (w6 - 16, 0), juce::jmax (bottomStrip - 16, 0));
    showMenuButton.setBounds (3, h6 - bottomStrip - bottomStrip / 2 - 237, w6, bottomStrip - 30);
}

void VexalEditor::componentMovedOrResized (bool, bool) {}

void VexalEditor::componentPeerChanged() {}

void VexalEditor::componentVisibilityChanged()
{
    // Take the keys as soon as the host shows the window.
    if (isShowing())
        grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> VexalEditor::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

void VexalEditor::showMenu()
{
    // The action runs from the message queue after the menu has closed; by then the
    // editor may have been closed too.
    juce::PopupMenu menu;
    menu.addItem ("About", [safeThis = juce::Component::SafePointer<VexalEditor> (this)]
                  {
                      if (safeThis != nullptr)
                          safeThis->aboutPanel.setVisible (true);
                  });

    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (this)
                             .withTargetComponent (&showMenuButton)
                             .withMinimumWidth (showMenuButton.getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (showMenuButton.getHeight());

    menu.showMenuAsync (options);
}

} // namespace kestrova
