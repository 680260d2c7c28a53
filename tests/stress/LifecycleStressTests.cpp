// The plug-in's life cycle as hosts drive it through JUCE's VST3 hosting: many instances one
// after another, and one instance prepared again and again at other rates and block sizes.
// Each output must equal what a fresh instance gives for the same input, sample for sample:
// the engine works one sample at a time, so neither block sizes nor earlier runs may change it.

#include "host/BuiltPlugin.h"

#include "TestSignal.h"

#include <algorithm>
#include <cmath>

namespace kestrova
{
namespace
{
// Normalised values away from the defaults, so that every band shapes the test signal.
void setShapingParameters (juce::AudioPluginInstance& instance)
{
    const float values[] { 1.0f, 0.3f, 0.6f, 0.2f, 0.8f, 0.7f };
    const auto& parameters = instance.getParameters();

    for (size_t index = 0; index < std::size (values); ++index)
        parameters[static_cast<int> (index)]->setValue (values[index]);
}

std::unique_ptr<juce::AudioPluginInstance> loadAndPrepare (double sampleRate, int maximumBlockSize)
{
    auto instance = loadBuiltPlugin();

    if (instance != nullptr)
    {
        setShapingParameters (*instance);
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, maximumBlockSize);
    }

    return instance;
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

TEST (HostLifecycle, HundredInstancesInTurnEachProcessLikeTheFirst)
{
    constexpr int numSamples = 4 * testBlockSize;
    std::vector<float> first;

    for (int round = 0; round < 100; ++round)
    {
        auto instance = loadAndPrepare (testSampleRate, testBlockSize);
        ASSERT_NE (instance, nullptr) << "round " << round;

        const auto output = processTestSignal (*instance, numSamples, { testBlockSize });
        instance->releaseResources();
        instance.reset();

        if (round == 0)
        {
            ASSERT_TRUE (allFinite (output));
            first = output;
        }
        else
        {
            ASSERT_EQ (output, first) << "round " << round;
        }
    }
}

struct Preparation
{
    double sampleRate;
    int maximumBlockSize;
    bool releasedBefore;
};

// Rates and block limits in an order a host may choose them, with and without a release between.
const Preparation preparations[] {
    { 44100.0, 4096, true },
    { 48000.0, 1, true },
    { 96000.0, 512, false },
    { 192000.0, 4096, true },
    { 44100.0, 1, false },
    { 192000.0, 64, false },
    { 48000.0, 4096, true },
    { 96000.0, 1, true },
};

// Block sizes from 1 to `maximum` in a random but repeatable order, with the extremes included
// and an empty block, which some hosts send to deliver parameter changes only.
std::vector<int> varyingBlockSizes (int maximum)
{
    juce::Random random (maximum);
    std::vector<int> sizes { maximum, 1, 0 };

    for (int i = 0; i < 61; ++i)
        sizes.push_back (1 + random.nextInt (maximum));

    return sizes;
}

TEST (HostLifecycle, PreparingAgainAtOtherRatesAndBlockSizesProcessesLikeAFreshInstance)
{
    constexpr int numSamples = 8192;
    auto instance = loadAndPrepare (testSampleRate, testBlockSize);
    ASSERT_NE (instance, nullptr);

    for (const auto& preparation : preparations)
    {
        SCOPED_TRACE (juce::String (preparation.sampleRate) + " Hz, up to " + juce::String (preparation.maximumBlockSize));

        auto fresh = loadAndPrepare (preparation.sampleRate, 4096);
        ASSERT_NE (fresh, nullptr);
        const auto expected = processTestSignal (*fresh, numSamples, { 4096 });
        ASSERT_TRUE (allFinite (expected));

        if (preparation.releasedBefore)
            instance->releaseResources();

        instance->prepareToPlay (preparation.sampleRate, preparation.maximumBlockSize);
        EXPECT_EQ (processTestSignal (*instance, numSamples, varyingBlockSizes (preparation.maximumBlockSize)), expected);
    }

    instance->releaseResources();
}

} // namespace
} // namespace kestrova
