// Input that no engine memory may keep: NaN and infinite samples, which the engine reads as
// silence, and finite samples so large that the band signals overflow.

#include "ChannelRouting.h"
#include "TransientEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using kestrova::TransientEngine;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int streamLength = 3072;
constexpr int badFrameBlockStart = 1024; // the bad sample sits in the block that starts here

bool memoriesAreFinite (const TransientEngine& e)
{
    bool finite = std::isfinite (e.warmupWeight);
    for (int ch = 0; ch < 2; ++ch)
        finite = finite && std::isfinite (e.lowSplitState[ch]) && std::isfinite (e.highSplitState[ch]);
    for (const auto& band : e.bands)
        finite = finite && std::isfinite (band.peak) && std::isfinite (band.smooth) && std::isfinite (band.gainLog);
    return finite;
}

void setUpStrong (TransientEngine& engine)
{
    engine.setUp (sampleRate);
    engine.setAmounts (16.0f, 12.0f, 16.0f);
    engine.setThreshold (kestrova::sensitivityThresholds[9]);
    engine.setCrossovers (200.0f, 3000.0f);
}

// Decaying bursts with a different tone in each channel, so that every band's gain moves.
std::vector<std::vector<float>> material (int numChannels)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> (streamLength));
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < streamLength; ++i)
            channels[(size_t) ch][(size_t) i] = 0.6f * std::exp (-0.004f * (float) (i % 700))
                                                * (std::sin (0.02f * (float) (i * (ch + 1))) + 0.3f * noise (random));
    return channels;
}

struct Routing
{
    const char* name;
    int inputs, outputs;
};

const Routing routings[] { { "MonoToMono", 1, 1 }, { "StereoToStereo", 2, 2 }, { "MonoToStereo", 1, 2 }, { "StereoToMono", 2, 1 } };

struct BadValue
{
    const char* name;
    float value;
};

const BadValue badValues[] { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                             { "PlusInf", std::numeric_limits<float>::infinity() },
                             { "MinusInf", -std::numeric_limits<float>::infinity() } };

enum class Position { first, middle, last };

struct NonFiniteCase
{
    BadValue bad;
    Position position;
    int blockSize;
    Routing routing;
    int channel; // the input channel that carries the bad sample

    int badFrame() const
    {
        const int offset = position == Position::first ? 0 : position == Position::middle ? blockSize / 2 : blockSize - 1;
        return badFrameBlockStart + offset;
    }

    std::string name() const
    {
        static const char* const positions[] { "FirstFrame", "MidBlock", "LastFrame" };
        return std::string (bad.name) + "_" + positions[(int) position] + "_Block" + std::to_string (blockSize) + "_"
             + routing.name + "_Channel" + std::to_string (channel);
    }
};

std::vector<NonFiniteCase> nonFiniteCases()
{
    std::vector<NonFiniteCase> cases;
    for (const auto& bad : badValues)
        for (const auto position : { Position::first, Position::middle, Position::last })
            for (const int blockSize : { 1, 512 })
                for (const auto& routing : routings)
                    for (int channel = 0; channel < routing.inputs; ++channel)
                        if (blockSize > 1 || position == Position::first) // a block of one frame has one position
                            cases.push_back ({ bad, position, blockSize, routing, channel });
    return cases;
}

// Runs the stream through the routing in blocks, in place as the audio callback does; checks the
// engine's memories after every block.
std::vector<std::vector<float>> route (const NonFiniteCase& c, std::vector<std::vector<float>> channels)
{
    TransientEngine engine;
    setUpStrong (engine);
    while ((int) channels.size() < std::max (c.routing.inputs, c.routing.outputs))
        channels.emplace_back (streamLength);

    for (int start = 0; start < streamLength; start += c.blockSize)
    {
        float* pointers[2] { channels[0].data() + start, channels.size() > 1 ? channels[1].data() + start : nullptr };
        kestrova::processChannels (engine, pointers, (int) channels.size(), c.routing.inputs, c.routing.outputs,
                                   std::min (c.blockSize, streamLength - start));
        EXPECT_TRUE (memoriesAreFinite (engine)) << "after the block at " << start;
    }
    channels.resize ((size_t) c.routing.outputs);
    return channels;
}

class NonFiniteInput : public ::testing::TestWithParam<NonFiniteCase> {};

// The frame with the bad sample is processed as if the sample were 0, and so is every frame after
// it: the output equals, bit for bit, that of the cleaned input.
TEST_P (NonFiniteInput, IsReadAsSilenceThroughTheBlockPath)
{
    const auto& c = GetParam();
    auto clean = material (c.routing.inputs);
    clean[(size_t) c.channel][(size_t) c.badFrame()] = 0.0f;
    auto dirty = clean;
    dirty[(size_t) c.channel][(size_t) c.badFrame()] = c.bad.value;

    const auto expected = route (c, clean);
    const auto actual = route (c, dirty);

    for (size_t ch = 0; ch < actual.size(); ++ch)
        for (size_t i = 0; i < (size_t) streamLength; ++i)
        {
            ASSERT_TRUE (std::isfinite (actual[ch][i])) << "channel " << ch << ", frame " << i;
            ASSERT_EQ (actual[ch][i], expected[ch][i]) << "channel " << ch << ", frame " << i;
        }
}

INSTANTIATE_TEST_SUITE_P (ValuesPositionsBlocksRoutings, NonFiniteInput, ::testing::ValuesIn (nonFiniteCases()),
                          [] (const ::testing::TestParamInfo<NonFiniteCase>& testInfo) { return testInfo.param.name(); });

struct SampleCase
{
    BadValue bad;
    int channel;
};

class NonFiniteSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P (NonFiniteSample, IsReadAsSilenceByProcessSample)
{
    const auto& c = GetParam();
    auto input = material (2);
    input[(size_t) c.channel][(size_t) badFrameBlockStart] = 0.0f;

    TransientEngine cleaned, fed;
    setUpStrong (cleaned);
    setUpStrong (fed);

    for (int i = 0; i < streamLength; ++i)
    {
        float in[2] { input[0][(size_t) i], input[1][(size_t) i] };
        float expected[2], actual[2];
        cleaned.processSample (in[0], in[1], expected[0], expected[1]);
        if (i == badFrameBlockStart)
            in[c.channel] = c.bad.value;
        fed.processSample (in[0], in[1], actual[0], actual[1]);

        ASSERT_EQ (actual[0], expected[0]) << i;
        ASSERT_EQ (actual[1], expected[1]) << i;
        ASSERT_TRUE (memoriesAreFinite (fed)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (ValuesAndChannels, NonFiniteSample,
                          ::testing::Values (SampleCase { badValues[0], 0 }, SampleCase { badValues[0], 1 },
                                             SampleCase { badValues[1], 0 }, SampleCase { badValues[1], 1 },
                                             SampleCase { badValues[2], 0 }, SampleCase { badValues[2], 1 }),
                          [] (const ::testing::TestParamInfo<SampleCase>& testInfo)
                          { return std::string (testInfo.param.bad.name) + "_Channel" + std::to_string (testInfo.param.channel); });

// Full-scale swings of opposite sign at the largest finite amplitudes make x - highLP and
// highLP - lowLP overflow to infinity. The output may overflow too, but is never NaN, no memory
// may overflow, and the output is finite again early in the next block: there a band is at most the low crossover's
// memory, which halves every 30 frames at 200 Hz, so after 3 half-lives it stays in range even
// times the largest band gain (below 6).
class HugeInput : public ::testing::TestWithParam<bool> {};

TEST_P (HugeInput, KeepsEveryMemoryFinite)
{
    const bool blockPath = GetParam();
    TransientEngine engine;
    setUpStrong (engine);
    constexpr int blockSize = 512;
    std::vector<float> left (blockSize), right (blockSize);

    for (int block = 0; block < 4; ++block)
    {
        const bool huge = block == 1 || block == 2;
        for (int i = 0; i < blockSize; ++i)
        {
            const float swing = (i / 40) % 2 == 0 ? 1.0f : -1.0f;
            left[(size_t) i] = huge ? swing * std::numeric_limits<float>::max() : 0.1f * std::sin (0.05f * (float) i);
            right[(size_t) i] = huge ? -swing * 3.0e38f : 0.0f;
        }

        if (blockPath)
            engine.processBlock (left.data(), right.data(), left.data(), right.data(), blockSize);
        else
            for (int i = 0; i < blockSize; ++i)
                engine.processSample (left[(size_t) i], right[(size_t) i], left[(size_t) i], right[(size_t) i]);

        ASSERT_TRUE (memoriesAreFinite (engine)) << "block " << block;
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_FALSE (std::isnan (left[(size_t) i]) || std::isnan (right[(size_t) i])) << "block " << block << ", frame " << i;
        }
        if (block == 3)
        {
            for (int i = 3 * 30; i < blockSize; ++i)
            {
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BothPaths, HugeInput, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& testInfo) { return testInfo.param ? "BlockPath" : "ProcessSample"; });
} // namespace
