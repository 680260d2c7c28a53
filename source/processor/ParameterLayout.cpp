/*
 * Builds the six parameters a host sees, each a GuardedFloatParameter on a linear range that snaps
 * to its interval and shows its value as the number followed by a unit. makeParameter builds one
 * parameter, and createParameterLayout lists them in the same order as parameterIds::all, an order
 * on which the processor's index lookups depend.
 */
#include "ParameterLayout.h"

#include "GuardedFloatParameter.h"

namespace kestrova
{
namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const char* id, const juce::String& name,
                                                           float minimum, float maximum, float interval,
                                                           float defaultValue, const juce::String& unitSuffix)
{
    // The suffix is captured by value, so the text function keeps it after makeParameter returns;
    // the second argument, a maximum length, is not used.
    auto toText = [unitSuffix] (float value, int) { return juce::String (value) + unitSuffix; };

    // Version hint 0 for every ID; the display name also serves as the label.
    return std::make_unique<GuardedFloatParameter> (juce::ParameterID { id, 0 },
                                                    name,
                                                    juce::NormalisableRange<float> (minimum, maximum, interval),
                                                    defaultValue,
                                                    juce::AudioParameterFloatAttributes()
                                                        .withLabel (name)
                                                        .withStringFromValueFunction (toText));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace ids = parameterIds;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    // The defaults here must equal the starting values of the processor's atomics (0, 200, 0,
    // 3000, 0, 5), which the engine takes before any parameter reports.
    parameters.push_back (makeParameter (ids::bassAmount, "Bass Dynamics", 0.0f, 16.0f, 1.0f, 0.0f, " dB"));
    // Snapping example: a normalised 0.5 is 30 + 0.5 × 470 = 265, which snaps up to 270 Hz.
    parameters.push_back (makeParameter (ids::lowCrossover, "Crossover", 30.0f, 500.0f, 10.0f, 200.0f, " Hz"));
    parameters.push_back (makeParameter (ids::midAmount, "Mids Dynamics", 0.0f, 16.0f, 1.0f, 0.0f, " dB"));
    parameters.push_back (makeParameter (ids::highCrossover, "Crossover", 1000.0f, 5000.0f, 50.0f, 3000.0f, " Hz"));
    parameters.push_back (makeParameter (ids::trebleAmount, "Treble Dynamics", 0.0f, 16.0f, 1.0f, 0.0f, " dB"));
    // Sensitivity has no unit, so its text is the bare number.
    parameters.push_back (makeParameter (ids::sensitivity, "Sensitivity", 0.0f, 11.0f, 1.0f, 5.0f, {}));

    // The layout takes ownership of each parameter out of the vector.
    return { parameters.begin(), parameters.end() };
}

} // namespace kestrova
