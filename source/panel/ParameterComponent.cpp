#include "ParameterComponent.h"

namespace kestrova
{

ParameterComponent::ParameterComponent (juce::AudioProcessor& processorToUse, juce::AudioProcessorParameter& parameterToShow)
    : ParameterListener (processorToUse, parameterToShow)
{
}

} // namespace kestrova
