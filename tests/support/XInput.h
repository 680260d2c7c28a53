#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova::test
{

// Real X input through xdotool, at a point of a component (its local coordinates).
void clickAt (const juce::Component& component, juce::Point<int> localPoint, int button = 1);
void moveMouseTo (const juce::Component& component, juce::Point<int> localPoint);

// A key press and release in the window that has the X focus, by xdotool's key name ("Tab",
// "shift+Tab", "Page_Up", "ctrl+z").
void pressKey (const juce::String& keyName);

} // namespace kestrova::test
