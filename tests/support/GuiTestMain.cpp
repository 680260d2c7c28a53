#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
XErrorHandler defaultErrorHandler = nullptr;

// JUCE installs no X error handler when it runs as a plug-in: that is the host's job, and a host
// (GTK's, Qt's) survives a request on a window that is already gone. The window manager destroys
// its frame around a closed editor while JUCE may still be walking up to it from a focus event,
// so a test process that opens and closes windows quickly sees such errors now and then. Like a
// host, ignore those; every other X error still ends the process.
int ignoreVanishedWindows (Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;

    return defaultErrorHandler (display, error);
}
} // namespace

#if defined(__SANITIZE_THREAD__) && JUCE_MAJOR_VERSION >= 8
// JUCE 8's MessageManager::Lock leaves a mutex locked on every lock taken on the message thread
// (tsan-suppressions.txt). ThreadSanitizer's deadlock detector keeps each such mutex on the
// thread's list of held locks and aborts once that list holds 64, so it is off under JUCE 8; data
// races are still reported. Environment settings still override this.
extern "C" const char* __tsan_default_options()
{
    return "detect_deadlocks=0";
}
#endif

// Runs every test on an initialised JUCE message thread (this thread), as a host would.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    defaultErrorHandler = XSetErrorHandler (ignoreVanishedWindows);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
