#include "EditorHarness.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kestrova::test
{

namespace
{
// JUCE reads X events when its connection's socket becomes readable. A query to the server
// made outside that handler (isShowing() asks for the window state, for instance) can pull
// events into Xlib's queue, where they wait until more data arrives. Changing a property of
// each JUCE window from a connection of our own sends such data without changing anything.
// For the same reason the conditions that the tests wait for never query the server.
class EventLoopNudger
{
public:
    EventLoopNudger()
        : display (XOpenDisplay (nullptr)),
          atom (display != nullptr ? XInternAtom (display, "KESTROVA_TEST_NUDGE", False) : None)
    {
    }

    ~EventLoopNudger()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void nudge()
    {
        if (display == nullptr)
            return;

        long value = 0;

        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        {
            const auto window = (Window) juce::ComponentPeer::getPeer (i)->getNativeHandle();
            XChangeProperty (display, window, atom, XA_CARDINAL, 32, PropModeReplace,
                             reinterpret_cast<unsigned char*> (&value), 1);
        }

        XFlush (display);
    }

private:
    Display* display;
    Atom atom;
};
} // namespace

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    static EventLoopNudger nudger;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto idleSince = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now > deadline)
            return false;

        if (juce::dispatchNextMessageOnSystemQueue (true))
        {
            idleSince = now;
        }
        else
        {
            if (now > idleSince + 10)
            {
                nudger.nudge();
                idleSince = now;
            }

            juce::Thread::sleep (1);
        }
    }

    return true;
}

void pumpMessages (int milliseconds)
{
    waitUntil ([] { return false; }, milliseconds);
}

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

juce::StringArray screenPoint (const juce::Component& component, juce::Point<int> localPoint)
{
    const auto screen = component.localPointToGlobal (localPoint);
    return { juce::String (screen.x), juce::String (screen.y) };
}
} // namespace

void clickAt (const juce::Component& component, juce::Point<int> localPoint, int button)
{
    juce::StringArray arguments { "mousemove" };
    arguments.addArray (screenPoint (component, localPoint));
    arguments.addArray ({ "click", juce::String (button) });
    runXdotool (arguments);
}

void moveMouseTo (const juce::Component& component, juce::Point<int> localPoint)
{
    juce::StringArray arguments { "mousemove" };
    arguments.addArray (screenPoint (component, localPoint));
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
