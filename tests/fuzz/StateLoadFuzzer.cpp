// libFuzzer target: any bytes into a fresh VexalProcessor's setStateInformation, then the rules
// of StateLoadCheck.h. A broken rule aborts, which libFuzzer reports like a crash and keeps the
// input. Built with Address and UndefinedBehavior sanitizers by tools/ci/sanitize.sh.

#include "StateLoadCheck.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The parameter container's timer needs JUCE's message manager on this thread for as long as the
// process lives; held here, where the leak check at exit finds it.
static juce::ScopedJuceInitialiser_GUI* juceForTheProcess = nullptr;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceForTheProcess = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return -1;

    if (const auto broken = kestrova::brokenRuleAfterLoading (data, size); ! broken.empty())
    {
        std::fprintf (stderr, "broken rule: %s\n", broken.c_str());
        std::abort();
    }

    return 0;
}
