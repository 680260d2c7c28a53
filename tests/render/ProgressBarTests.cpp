/*
 * Checks the remaining-time text, projected from the rate of work so far, and the cases where it
 * stays empty.
 */
#include "ProgressBar.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProgressBar, TimeLeftFollowsTheRateSoFar)
{
    // Time left is elapsed × (total − done) ÷ done: 36 s for 10 of 1000 gives 36 × 990 ÷ 10 = 3564
    // s, shown as 59:24; 59.6 s for half rounds to 1:00.
    const struct
    {
        double elapsedSeconds;
        juce::int64 done, total;
        const char* expected;
    } cases[] {
        { 10.0, 50, 100, "0:10 left" },
        { 30.0, 25, 100, "1:30 left" },
        { 59.6, 50, 100, "1:00 left" },
        { 3600.0, 50, 100, "1:00:00 left" },
        { 36.0, 10, 1000, "59:24 left" },
        { 0.5, 50, 100, "" },     // too early to tell
        { 10.0, 0, 100, "" },
        { 10.0, 9, 1000, "" },    // under a percent
        { 10.0, 100, 100, "" },   // finished
    };

    for (const auto& timing : cases)
        EXPECT_EQ (kestrova::ProgressBar::timeLeftText (timing.elapsedSeconds, timing.done, timing.total), timing.expected)
            << timing.elapsedSeconds << " s for " << timing.done << " of " << timing.total;
}
} // namespace
