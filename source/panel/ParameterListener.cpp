/*
 * Turns parameter changes from any thread into a flag that a message-thread timer clears. The
 * control refreshes at most once per tick, however many changes arrived.
 */
#include "ParameterListener.h"

namespace kestrova
{

ParameterListener::ParameterListener (juce::AudioProcessor& processorToUse, juce::AudioProcessorParameter& parameterToWatch)
    : processor (processorToUse),
      parameter (parameterToWatch)
{
    parameter.addListener (this);
    startTimer (100);
}

ParameterListener::~ParameterListener()
{
    parameter.removeListener (this);
}

void ParameterListener::parameterValueChanged (int, float)
{
    changePending.exchange (1);
}

void ParameterListener::parameterGestureChanged (int, bool)
{
}

void ParameterListener::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    if (parameterIndex == parameter.getParameterIndex())
        changePending.exchange (1);
}

void ParameterListener::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
}

void ParameterListener::timerCallback()
{
    int expected = 1;

    // This clears the flag only if it is set, so a change arriving after this point raises it
    // again for the next tick.
    if (changePending.compare_exchange_strong (expected, 0))
    {
        refreshFromParameter();
        startTimer (20);
    }
    else
    {
        // Each quiet tick adds 10 ms. From 20 ms it takes 23 quiet ticks to reach the 250 ms cap,
        // and the first quiet tick after construction moves 100 to 110.
        startTimer (juce::jmax (1, juce::jmin (250, getTimerInterval() + 10)));
    }
}

} // namespace kestrova
