/*
 * Loads arbitrary bytes into a fresh processor as a saved state and checks rules on the result:
 * every listed float parameter exists, is finite, lies in its range and on its step, and matches
 * its cached atomic copy; four audio blocks come out finite; a save is non-empty and reloads to
 * the same values. The first broken rule throws, and its description is returned.
 */
#include "StateLoadCheck.h"

#include "processor/ParameterLayout.h"
#include "processor/VexalProcessor.h"

#include <cmath>

namespace kestrova
{
namespace
{
// A broken rule ends the whole check at once, with its description.
struct BrokenRule
{
    std::string what;
};

// Throwing unwinds straight to the catch in brokenRuleAfterLoading, so later rules are not checked
// once one fails.
void require (bool rule, const char* what)
{
    if (! rule)
        throw BrokenRule { what };
}

// Values are pushed in the order of this table, so two calls can be compared with == element by
// element.
std::vector<float> checkedValues (VexalProcessor& processor)
{
    namespace ids = parameterIds;

    const std::pair<const char*, const std::atomic<float>*> cached[] {
        { ids::bassAmount, &processor.bassAmount },     { ids::lowCrossover, &processor.lowCrossover },
        { ids::midAmount, &processor.midAmount },       { ids::highCrossover, &processor.highCrossover },
        { ids::trebleAmount, &processor.trebleAmount }, { ids::sensitivity, &processor.sensitivity },
    };

    std::vector<float> values;

    for (const auto& [id, copy] : cached)
    {
        // The cast yields null both when the id is missing and when the parameter is not a float
        // parameter; either breaks the rule below.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (id));
        require (parameter != nullptr, "every parameter exists");

        const auto& range = parameter->getNormalisableRange();
        const auto value = parameter->get();
        require (std::isfinite (value), "finite value");
        require (value >= range.start && value <= range.end, "value in range");

        // A snapped value is start + k * interval in float arithmetic; a thousandth of a step is
        // far above that rounding and far below any real miss.
        const auto steps = (value - range.start) / range.interval;
        require (std::abs (steps - std::round (steps)) < 1.0e-3f, "value on its step");
        // Exact comparison: the cached atomic must hold the very same float as the parameter.
        require (copy->load() == value, "cached value follows the parameter");

        values.push_back (value);
    }

    return values;
}

void checkAudio (VexalProcessor& processor)
{
    constexpr int blockSize = 512;
    // The processor is prepared here, after the state was loaded, then fed four blocks with a 0.95
    // click every 128 samples over a small sine.
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, i % 128 == 0 ? 0.95f : 0.05f * std::sin (0.03f * static_cast<float> (i + channel)));

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                require (std::isfinite (buffer.getSample (channel, i)), "finite output");
    }

    processor.releaseResources();
}
} // namespace


std::string brokenRuleAfterLoading (const void* data, size_t size)
{
    try
    {
        VexalProcessor processor;
        processor.setStateInformation (data, static_cast<int> (size));
        const auto values = checkedValues (processor);
        checkAudio (processor);

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        require (saved.getSize() > 0, "a save writes something");

        // A second fresh processor, so the values come from the saved bytes alone and not from
        // state left in the first one.
        VexalProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        require (checkedValues (reloaded) == values, "a save loads back to the same values");
    }
    catch (const BrokenRule& broken)
    {
        return broken.what;
    }

    // An empty string means every rule held.
    return {};
}

} // namespace kestrova
