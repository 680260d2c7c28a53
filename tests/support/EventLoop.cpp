#include "support/EventLoop.h"

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
// Conditions that only read what JUCE keeps from the events it has handled avoid the stall;
// the nudge ends it where a condition does query the server.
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

} // namespace kestrova::test
