#pragma once

#include "../../source/processor/JuceCompat.h"

#include <juce_events/juce_events.h>

namespace kestrova::test
{
// Serves the message thread (this thread) for `milliseconds`: timers, async updates, repaints.
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace kestrova::test
