/*
 * Tests VexalProcessor's fixed answers to host queries, its starting buses, cached values and
 * parameter tree, and which bus layouts it accepts. It also tests how parameterChanged updates
 * both the cached atomics and the engine. Each test builds its own processor, so expected defaults
 * come from the constructor alone. Engine expectations recompute the same helper functions at the
 * default sample rate of 48000.
 */
#include "processor/VexalProcessor.h"

#include <gtest/gtest.h>

using kestrova::VexalProcessor;
using Set = juce::AudioChannelSet;

namespace
{
TEST (ProcessorShell, AnswersTheHostsSimpleQueries)
{
    VexalProcessor processor;

    EXPECT_EQ (processor.getName(), "Kestrova");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    // There is a single program: selecting or renaming one, even at an out-of-range index, changes
    // nothing.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "x");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");
}

TEST (ProcessorShell, StartsWithStereoBusesDefaultsAndAFreshTree)
{
    VexalProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());

    // Cached plain values start at the table defaults, and both active channel counts start at
    // zero.
    EXPECT_EQ (processor.bassAmount.load(), 0.0f);
    EXPECT_EQ (processor.lowCrossover.load(), 200.0f);
    EXPECT_EQ (processor.midAmount.load(), 0.0f);
    EXPECT_EQ (processor.highCrossover.load(), 3000.0f);
    EXPECT_EQ (processor.trebleAmount.load(), 0.0f);
    EXPECT_EQ (processor.sensitivity.load(), 5.0f);
    EXPECT_EQ (processor.activeInputs, 0);
    EXPECT_EQ (processor.activeOutputs, 0);
    EXPECT_EQ (processor.engine.sampleRate.load(), 48000.0f);

    // The fresh tree holds one id-only PARAM child per parameter, sorted by id rather than in host
    // order, so the digit-led ids come before the crossovers.
    const auto& state = processor.parameters.state;
    EXPECT_EQ (state.getType().toString(), "Kestrova");
    ASSERT_EQ (state.getNumChildren(), 6);
    const char* sortedIds[] { "10b_companddBIn", "11m_companddBIn", "12t_companddBIn",
                              "13floor", "xo_freqSplit1", "xo_freqSplit2" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (state.getChild (i).getType().toString(), "PARAM");
        EXPECT_EQ (state.getChild (i).getNumProperties(), 1);
        EXPECT_EQ (state.getChild (i)["id"].toString(), sortedIds[i]);
    }
}

struct LayoutCase
{
    const char* description;
    Set input, output;
    bool accepted;
};

class BusLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (BusLayouts, AcceptMonoOrStereoOnEachSide)
{
    const auto& c = GetParam();
    VexalProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);

    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.description;
}

// Mono and stereo are accepted on each side in any pairing. A disabled bus, surround or
// three-channel sets, and a two-channel discrete set, which is not stereo, are refused.
INSTANTIATE_TEST_SUITE_P (Cases, BusLayouts, ::testing::Values (
    LayoutCase { "mono to mono", Set::mono(), Set::mono(), true },
    LayoutCase { "stereo to stereo", Set::stereo(), Set::stereo(), true },
    LayoutCase { "mono to stereo", Set::mono(), Set::stereo(), true },
    LayoutCase { "stereo to mono", Set::stereo(), Set::mono(), true },
    LayoutCase { "5.1 in", Set::create5point1(), Set::stereo(), false },
    LayoutCase { "5.1 out", Set::stereo(), Set::create5point1(), false },
    LayoutCase { "disabled input", Set::disabled(), Set::stereo(), false },
    LayoutCase { "disabled output", Set::stereo(), Set::disabled(), false },
    LayoutCase { "three channels in", Set::createLCR(), Set::stereo(), false },
    LayoutCase { "three discrete out", Set::stereo(), Set::discreteChannels (3), false },
    LayoutCase { "two discrete channels", Set::discreteChannels (2), Set::stereo(), false }));

TEST (BusLayouts, LayoutWithoutBusesIsRefused)
{
    VexalProcessor processor;
    // An empty layout has no input or output bus to check and is refused.
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({}));
}

struct ChangeCase
{
    const char* id;
    float value;
};

class ParameterChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P (ParameterChanges, ReachTheCachedValueAndTheEngine)
{
    const auto& c = GetParam();
    VexalProcessor processor;
    auto& e = processor.engine;

    // Calls the listener method directly, so the check does not go through the parameter objects
    // or their normalised values.
    processor.parameterChanged (c.id, c.value);

    const std::string id = c.id;
    if (id == "10b_companddBIn" || id == "11m_companddBIn" || id == "12t_companddBIn")
    {
        // Maps the id to band 0, 1 or 2, which also picks the cached atomic.
        const auto index = id == "10b_companddBIn" ? 0 : id == "11m_companddBIn" ? 1 : 2;
        const std::atomic<float>* cached[] { &processor.bassAmount, &processor.midAmount, &processor.trebleAmount };
        EXPECT_EQ (cached[index]->load(), c.value);
        // Only the changed band gets the new factor; the others keep the 0 dB factor.
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ (e.bands[(size_t) band].amountFactor.load(),
                       kestrova::amountFactorForDecibels (band == index ? c.value : 0.0f));
    }
    else if (id == "xo_freqSplit1" || id == "xo_freqSplit2")
    {
        const float low = id == "xo_freqSplit1" ? c.value : 200.0f;
        const float high = id == "xo_freqSplit2" ? c.value : 3000.0f;
        EXPECT_EQ (processor.lowCrossover.load(), low);
        EXPECT_EQ (processor.highCrossover.load(), high);
        // Each split coefficient uses a half-life of 0.125 divided by the crossover frequency at
        // 48000, so 500 Hz gives 0.00025. The untouched crossover keeps its default.
        EXPECT_EQ (e.lowSplitCoeff.load(), kestrova::halfLifeCoefficient (48000.0f, 0.125f / low));
        EXPECT_EQ (e.highSplitCoeff.load(), kestrova::halfLifeCoefficient (48000.0f, 0.125f / high));
    }
    else
    {
        EXPECT_EQ (processor.sensitivity.load(), c.value);
        for (const auto& band : e.bands)
            EXPECT_EQ (band.threshold.load(), kestrova::sensitivityThresholds[(size_t) c.value]);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryId, ParameterChanges, ::testing::Values (
    ChangeCase { "10b_companddBIn", 8.0f }, ChangeCase { "11m_companddBIn", 16.0f },
    ChangeCase { "12t_companddBIn", 3.0f }, ChangeCase { "xo_freqSplit1", 500.0f },
    ChangeCase { "xo_freqSplit2", 1000.0f }, ChangeCase { "13floor", 11.0f }));

TEST (ParameterChanges, UnknownIdChangesNothing)
{
    VexalProcessor processor;
    const auto threshold = processor.engine.bands[0].threshold.load();
    const auto lowCoeff = processor.engine.lowSplitCoeff.load();

    // Matching is exact, so a longer id or an empty one falls through every branch.
    processor.parameterChanged ("13floorX", 11.0f);
    processor.parameterChanged ("", 3.0f);

    EXPECT_EQ (processor.sensitivity.load(), 5.0f);
    EXPECT_EQ (processor.engine.bands[0].threshold.load(), threshold);
    EXPECT_EQ (processor.engine.lowSplitCoeff.load(), lowCoeff);
}

TEST (ParameterChanges, ArriveThroughTheParameterObjects)
{
    VexalProcessor processor;
    // Half of the 0 to 16 range reaches the listener as 8 dB without any message loop running.
    processor.parameters.getParameter ("10b_companddBIn")->setValueNotifyingHost (0.5f);
    EXPECT_EQ (processor.bassAmount.load(), 8.0f);
    EXPECT_EQ (processor.engine.bands[0].amountFactor.load(), kestrova::amountFactorForDecibels (8.0f));
}
} // namespace
