/*
 * Gives a screen reader the words for a parameter, matched by its parameter ID: a one-sentence
 * description for each of six parameters, and a name that tells the two crossovers apart.
 */
#include "ParameterDescription.h"

#include "../processor/ParameterLayout.h"

#include <algorithm>
#include <map>

namespace kestrova
{

juce::String describeParameter (const juce::AudioProcessorParameter& parameter)
{
    namespace ids = parameterIds;

    // The two crossovers share the name "Crossover"; their descriptions say what each divides.
    static const std::map<juce::String, juce::String> descriptions {
        { ids::bassAmount, "How much the low band's attacks are lifted" },
        { ids::lowCrossover, "Where the low band ends and the mid band begins" },
        { ids::midAmount, "How much the mid band's attacks are lifted" },
        { ids::highCrossover, "Where the mid band ends and the high band begins" },
        { ids::trebleAmount, "How much the high band's attacks are lifted" },
        { ids::sensitivity, "How small an attack can be and still be lifted" },
    };

    // Only a parameter with an ID, a HostedAudioProcessorParameter, can be looked up.
    if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        if (const auto found = descriptions.find (withId->getParameterID()); found != descriptions.end())
            return found->second;

    // Empty for a parameter without an ID or with an ID missing from the table.
    return {};
}

juce::String accessibleNameOf (const juce::AudioProcessorParameter& parameter)
{
    namespace ids = parameterIds;
    const auto name = parameter.getName (128);

    if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
    {
        const auto id = withId->getParameterID();
        if (id == ids::lowCrossover || id == ids::highCrossover)
        {
            // parameterBands is read at the ID's index in parameterIds::all, so its entries follow
            // the same order as that list.
            const auto index = std::find_if (ids::all.begin(), ids::all.end(), [&id] (const char* each) { return id == each; }) - ids::all.begin();
            return name + ", " + parameterBands[static_cast<size_t> (index)];
        }
    }

    return name;
}

} // namespace kestrova
