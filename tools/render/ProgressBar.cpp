/*
 * Draws a one-line bar in place using carriage returns, and remembers the drawn text so that notes
 * can be printed above it and the line erased. On a non-terminal stream the bar is never drawn.
 */
#include "ProgressBar.h"

namespace kestrova
{

ProgressBar::ProgressBar (std::ostream& streamToUse, bool isTerminal)
    : stream (streamToUse), terminal (isTerminal), startedMs (juce::Time::getMillisecondCounterHiRes())
{
}

void ProgressBar::show (juce::int64 done, juce::int64 total, const juce::String& detail)
{
    if (! terminal || total <= 0)
        return;

    // Integer percent and fill: for example, 1234 of 5000 frames is 24%, which fills 24 * 40 / 100
    // = 9 of the 40 cells.
    const auto percent = static_cast<int> (done * 100 / total);
    const auto filled = static_cast<size_t> (percent) * barWidth / 100;
    auto text = "[" + juce::String::repeatedString ("#", static_cast<int> (filled))
              + juce::String::repeatedString (" ", static_cast<int> (barWidth - filled)) + "] "
              + juce::String (percent).paddedLeft (' ', 3) + "%";

    for (const auto& part : { detail, timeLeftText (elapsedSeconds(), done, total) })
        if (part.isNotEmpty())
            text << "  " << part;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Skips identical text and allows at most one redraw per 100 ms. The exception is when done
    // reaches total, so the throttle cannot drop the final state.
    if (text == drawn || (drawn.isNotEmpty() && now - drawnMs < 100.0 && done < total))
        return;

    // Padding covers the end of a longer text drawn before.
    stream << "\r" << text << std::string (static_cast<size_t> (juce::jmax (0, drawn.length() - text.length())), ' ')
           << std::flush;
    drawn = text;
    drawnMs = now;
}

void ProgressBar::note (const juce::String& line)
{
    const auto bar = drawn;
    clear();
    stream << line << std::endl;

    // A log stream never has a drawn bar, so there only the line is written.
    if (bar.isNotEmpty())
    {
        stream << bar << std::flush;
        drawn = bar;
    }
}

void ProgressBar::clear()
{
    if (drawn.isEmpty())
        return;

    stream << "\r" << std::string (static_cast<size_t> (drawn.length()), ' ') << "\r" << std::flush;
    drawn = {};
}

juce::String ProgressBar::timeLeftText (double elapsedSeconds, juce::int64 done, juce::int64 total)
{
    // Under a second or a percent in, the rate says little yet.
    if (done <= 0 || done >= total || elapsedSeconds < 1.0 || done * 100 < total)
        return {};

    // Scales the elapsed time by the frames left per frame done. For example, 10 s for 200 of 1500
    // frames gives 65 s, shown as "1:05 left"; 3725 s would show as "1:02:05 left".
    const auto seconds = juce::roundToInt (elapsedSeconds * static_cast<double> (total - done) / static_cast<double> (done));
    const auto minutes = seconds / 60;
    const auto clock = minutes >= 60 ? juce::String (minutes / 60) + ":" + juce::String (minutes % 60).paddedLeft ('0', 2)
                                     : juce::String (minutes);
    return clock + ":" + juce::String (seconds % 60).paddedLeft ('0', 2) + " left";
}

double ProgressBar::elapsedSeconds() const
{
    return (juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0;
}

} // namespace kestrova
