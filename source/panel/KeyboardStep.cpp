#include "KeyboardStep.h"

namespace kestrova
{

std::optional<int> positionAfterKey (const juce::KeyPress& key, int current, int count)
{
    const auto last = count - 1;
    // A page is a tenth of the last index rounded up, never less than 1: with 101 positions, last
    // is 100 and the page is 10; with 12 positions, last is 11 and the page is 2.
    const auto page = juce::jmax (1, (last + 9) / 10);

    // KeyPress compares equal to a bare key code only without modifiers.
    const auto target = [&]() -> std::optional<int>
    {
        if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)   return current + 1;
        if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)  return current - 1;
        if (key == juce::KeyPress::pageUpKey)                                  return current + page;
        if (key == juce::KeyPress::pageDownKey)                                return current - page;
        if (key == juce::KeyPress::homeKey)                                    return 0;
        if (key == juce::KeyPress::endKey)                                     return last;
        return std::nullopt;
    }();

    if (! target.has_value())
        return std::nullopt;

    // The upper bound is floored at 0, so a count of 0 or 1 yields position 0 rather than an
    // inverted range. An arrow pressed at either end stays at that end.
    return juce::jlimit (0, juce::jmax (0, last), *target);
}

} // namespace kestrova
