#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace kestrova
{

// The position a key moves a control to, among `count` positions (0 to count - 1) from
// `current`: the arrows one position (up and right raise), Page Up and Page Down a tenth of the
// range rounded up, Home and End to the ends. Empty for any other key and for any key held with
// a modifier, which the control leaves to the window and the host.
std::optional<int> positionAfterKey (const juce::KeyPress& key, int current, int count);

} // namespace kestrova
