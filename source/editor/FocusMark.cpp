/*
 * Keeps a shown flag that keyboardMovedFocus sets and a mouse press anywhere in the window clears,
 * repainting the window on each change. While shown, every focus change repaints it, so the ring
 * drawn by paint follows the focus.
 */
#include "FocusMark.h"

namespace kestrova
{

FocusMark::FocusMark (juce::Component& windowToMark)
    : window (windowToMark)
{
    // With true, presses on any nested child also reach mouseDown.
    window.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusMark::~FocusMark()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);
}

void FocusMark::keyboardMovedFocus()
{
    if (! shown)
    {
        shown = true;
        window.repaint();
    }
}

void FocusMark::paint (juce::Graphics& g, juce::Colour background) const
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Focus held outside the window, such as in the host, draws nothing.
    if (! shown || focused == nullptr || ! window.isParentOf (focused))
        return;

    // Two pixels wide and one pixel clear of the component, so it covers none of it.
    const auto area = window.getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (2.0f);

    g.setColour (background.contrasting (1.0f));
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
}

void FocusMark::mouseDown (const juce::MouseEvent&)
{
    if (shown)
    {
        shown = false;
        window.repaint();
    }
}

void FocusMark::globalFocusChanged (juce::Component*)
{
    // Repainting the whole window erases the old ring and draws the new one.
    if (shown)
        window.repaint();
}

} // namespace kestrova
