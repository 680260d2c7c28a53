#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Runs every test on an initialised JUCE message thread (this thread), as a host would.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
