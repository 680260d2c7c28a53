#include "support/XInput.h"

#include <gtest/gtest.h>

namespace kestrova::test
{

namespace
{
void runXdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (command)) << "xdotool is needed for these tests";
    ASSERT_TRUE (process.waitForProcessToFinish (10000));
    ASSERT_EQ (process.getExitCode(), 0u) << command.joinIntoString (" ");
}

// The point as xdotool's mousemove takes it relative to the X window that holds the component.
// The server translates it, so it stays right wherever the window manager has put the window,
// even before JUCE has heard where that is.
juce::StringArray windowPoint (const juce::Component& component, juce::Point<int> localPoint)
{
    const auto* window = component.getTopLevelComponent();
    const auto point = window->getLocalPoint (&component, localPoint);
    const auto windowId = (juce::uint64) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
    return { "--window", juce::String (windowId), juce::String (point.x), juce::String (point.y) };
}
} // namespace

void clickAt (const juce::Component& component, juce::Point<int> localPoint, int button)
{
    juce::StringArray arguments { "mousemove" };
    arguments.addArray (windowPoint (component, localPoint));
    arguments.addArray ({ "click", juce::String (button) });
    runXdotool (arguments);
}

void moveMouseTo (const juce::Component& component, juce::Point<int> localPoint)
{
    juce::StringArray arguments { "mousemove" };
    arguments.addArray (windowPoint (component, localPoint));
    runXdotool (arguments);
}

void pressKey (const juce::String& keyName)
{
    runXdotool ({ "key", keyName });
}

} // namespace kestrova::test
