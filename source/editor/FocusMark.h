#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova
{

// A ring around the component that holds the keyboard focus inside a window, shown once the user
// moves the focus with the keyboard. A mouse press anywhere in the window hides it again, so a
// mouse user sees the window as it always was.
class FocusMark : private juce::MouseListener,
                  private juce::FocusChangeListener
{
public:
    explicit FocusMark (juce::Component& windowToMark);
    ~FocusMark() override;

    // Tells the mark that a key moves the focus (Tab) or has moved it.
    void keyboardMovedFocus();

    bool isShown() const noexcept { return shown; }

    // Draws the ring in the window's coordinates, in black or white, whichever stands out
    // against `background`.
    void paint (juce::Graphics& g, juce::Colour background) const;

private:
    void mouseDown (const juce::MouseEvent& event) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component& window;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusMark)
};

} // namespace kestrova
