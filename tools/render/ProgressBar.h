#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace kestrova
{

// How far a render has come, on a stream that is either a terminal, where a bar with the time
// left is redrawn in place, or a log, which gets only the lines passed to `note`.
class ProgressBar
{
public:
    ProgressBar (std::ostream& streamToUse, bool isTerminal);

    // Redraws the bar when its text has changed, at most ten times a second; `detail` follows
    // the percentage, e.g. "3/8 files".
    void show (juce::int64 done, juce::int64 total, const juce::String& detail = {});

    // A line of its own above the bar.
    void note (const juce::String& line);

    void clear();

    // The time left if the rest goes as fast as what is done so far, e.g. "1:05 left"; empty
    // until there is enough to go by.
    static juce::String timeLeftText (double elapsedSeconds, juce::int64 done, juce::int64 total);

private:
    double elapsedSeconds() const;

    static constexpr size_t barWidth = 40;
    std::ostream& stream;
    bool terminal;
    double startedMs;
    double drawnMs = 0.0;
    juce::String drawn;   // the bar's text on the terminal now; empty when none is shown
};

} // namespace kestrova
