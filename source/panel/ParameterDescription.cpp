#include "ParameterDescription.h"

#include "../processor/ParameterLayout.h"

#include <map>

namespace kestrova
{

juce::String describeParameter (const juce::AudioProcessorParameter& parameter)
{
    namespace ids = parameterIds;

    // The two crossovers share the name "Crossover"; their descriptions tell them apart.
    static const std::map<juce::String, juce::String> descriptions {
        { ids::bassAmount, "How much the low band's attacks are lifted" },
        { ids::lowCrossover, "Where the low band ends and the mid band begins" },
        { ids::midAmount, "How much the mid band's attacks are lifted" },
        { ids::highCrossover, "Where the mid band ends and the high band begins" },
        { ids::trebleAmount, "How much the high band's attacks are lifted" },
        { ids::sensitivity, "How small an attack can be and still be lifted" },
    };

    if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        if (const auto found = descriptions.find (withId->getParameterID()); found != descriptions.end())
            return found->second;

    return {};
}

} // namespace kestrova
