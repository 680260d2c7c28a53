/*
 * Checks positionAfterKey, which maps a key press to a new position among count positions, or to
 * none when the key is no step key. The cases cover one-step moves, page moves of a tenth of the
 * steps rounded up, jumps to either end, stopping at the ends, two-position and one-position
 * ranges, and keys with modifiers or without a step meaning.
 */
#include "panel/KeyboardStep.h"

#include <gtest/gtest.h>

namespace kestrova
{
namespace
{
struct StepCase
{
    const char* name;
    juce::KeyPress key;
    // A zero-based position, from 0 to count - 1.
    int current;
    int count;
    // std::nullopt means the key is not used and is left to others.
    std::optional<int> expected;
};

void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

class KeyboardStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (KeyboardStep, MovesByTheKeysStepWithinTheRange)
{
    const auto& c = GetParam();
    EXPECT_EQ (positionAfterKey (c.key, c.current, c.count), c.expected);
}

// Plain keys with no modifiers held.
const juce::KeyPress up { juce::KeyPress::upKey }, down { juce::KeyPress::downKey };
const juce::KeyPress left { juce::KeyPress::leftKey }, right { juce::KeyPress::rightKey };
const juce::KeyPress pageUp { juce::KeyPress::pageUpKey }, pageDown { juce::KeyPress::pageDownKey };
const juce::KeyPress home { juce::KeyPress::homeKey }, end { juce::KeyPress::endKey };

// A page is a tenth of the count - 1 steps, rounded up: 17 positions give 16 steps and a page of 2
// (8 goes to 10 or 6), 48 give 5 (17 to 22), 81 give 8 (40 to 32), and 2 give 1.
INSTANTIATE_TEST_SUITE_P (
    Keys, KeyboardStep,
    ::testing::Values (
        // "Bass Dynamics": 17 positions, 0 to 16 dB.
        StepCase { "UpRaisesByOne", up, 8, 17, 9 },
        StepCase { "RightRaisesByOne", right, 8, 17, 9 },
        StepCase { "DownLowersByOne", down, 8, 17, 7 },
        StepCase { "LeftLowersByOne", left, 8, 17, 7 },
        // A tenth of 16 steps, rounded up, is 2.
        StepCase { "PageUpRaisesByATenth", pageUp, 8, 17, 10 },
        StepCase { "PageDownLowersByATenth", pageDown, 8, 17, 6 },
        StepCase { "HomeGoesToTheBottom", home, 8, 17, 0 },
        StepCase { "EndGoesToTheTop", end, 8, 17, 16 },
        StepCase { "UpStopsAtTheTop", up, 16, 17, 16 },
        StepCase { "DownStopsAtTheBottom", down, 0, 17, 0 },
        StepCase { "PageUpStopsAtTheTop", pageUp, 15, 17, 16 },
        StepCase { "PageDownStopsAtTheBottom", pageDown, 1, 17, 0 },
        // The crossovers: 47 and 80 steps give pages of 5 and 8 steps.
        StepCase { "PageOfFortySevenSteps", pageUp, 17, 48, 22 },
        StepCase { "PageOfEightySteps", pageDown, 40, 81, 32 },
        // A toggle: two positions, a page is one step.
        StepCase { "ToggleUp", up, 0, 2, 1 },
        StepCase { "TogglePage", pageUp, 0, 2, 1 },
        StepCase { "ToggleHome", home, 1, 2, 0 },
        // A list with one entry stays on it.
        StepCase { "SingleEntry", end, 0, 1, 0 },
        // Keys with modifiers and other keys are left to others.
        StepCase { "ShiftUpIsNotUsed", juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), 8, 17, std::nullopt },
        StepCase { "CtrlEndIsNotUsed", juce::KeyPress (juce::KeyPress::endKey, juce::ModifierKeys::ctrlModifier, 0), 8, 17, std::nullopt },
        StepCase { "SpaceIsNotAStep", juce::KeyPress (juce::KeyPress::spaceKey), 8, 17, std::nullopt },
        StepCase { "LetterIsNotAStep", juce::KeyPress ('z'), 8, 17, std::nullopt }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace kestrova
