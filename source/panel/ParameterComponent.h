#pragma once

#include "ParameterListener.h"

namespace kestrova
{

// The base of every parameter control: a component that follows its parameter.
class ParameterComponent : public juce::Component,
                           public ParameterListener
{
public:
    ParameterComponent (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterComponent)
};

} // namespace kestrova
