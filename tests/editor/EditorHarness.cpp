#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace kestrova::test
{

OpenEditor::OpenEditor (VexalProcessor& processor)
    : editor (dynamic_cast<VexalEditor*> (processor.createEditorIfNeeded()))
{
    if (editor == nullptr)
    {
        ADD_FAILURE() << "createEditor did not return a VexalEditor";
        return;
    }

    editor->setTopLeftPosition (60, 60);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    EXPECT_TRUE (waitUntil ([this] { return isReady(); })) << "the editor window never got the focus";
}

OpenEditor::~OpenEditor()
{
    close();
}

bool OpenEditor::isReady() const
{
    // Only state that JUCE keeps from the X events it has handled: isShowing() and the like
    // query the X server and would take the events out of the event loop's sight.
    return editor->isVisible() && editor->getPeer() != nullptr && editor->hasKeyboardFocus (true);
}

void OpenEditor::close()
{
    editor.reset();
}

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

void writeClipboardFromOtherProcess (const juce::String& text)
{
    // xclip stays in the background as the clipboard's owner until another program takes it.
    juce::ChildProcess xclip;
    ASSERT_TRUE (xclip.start (juce::StringArray { "sh", "-c", "printf %s \"$0\" | xclip -i -selection clipboard >/dev/null 2>&1", text }));
    ASSERT_TRUE (xclip.waitForProcessToFinish (10000));
    ASSERT_EQ (xclip.getExitCode(), 0u);
}

juce::String readClipboardFromOtherProcess()
{
    juce::ChildProcess xclip;

    if (! xclip.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard" }))
    {
        ADD_FAILURE() << "xclip is needed for these tests";
        return {};
    }

    // xclip waits for this process to answer the selection request, so keep the loop running.
    const auto finished = waitUntil ([&xclip] { return ! xclip.isRunning(); }, 10000);
    EXPECT_TRUE (finished) << "xclip got no answer";

    if (! finished)
        xclip.kill();

    return xclip.readAllProcessOutput();
}

juce::Component* findMenuWindow (const VexalEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == "menu" && child->isVisible())
            return child;

    return nullptr;
}

} // namespace kestrova::test
