#include "BlockPath.h"
#include "TransientEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

using kestrova::TransientEngine;

namespace
{
constexpr double twoPi = 6.283185307179586;

enum class Material { drums, sweep, bursts, silence, restAndWake };

struct Stereo
{
    std::vector<float> left, right;
};

// Test material, the right channel unlike the left so that the linked detectors see both.
Stereo makeMaterial (Material material, float sampleRate, int numFrames)
{
    Stereo signal { std::vector<float> ((size_t) numFrames), std::vector<float> ((size_t) numFrames) };
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int period = (int) (0.25f * sampleRate);

    for (int i = 0; i < numFrames; ++i)
    {
        const double t = i / (double) sampleRate;
        float l = 0.0f, r = 0.0f;
        switch (material)
        {
            case Material::drums:
            {
                const double beat = (i % period) / (double) sampleRate;
                const double kick = 0.8 * std::exp (-beat * 25.0) * std::sin (twoPi * 55.0 * beat);
                const double hat = (i / period) % 2 == 1 ? 0.3 * std::exp (-beat * 120.0) : 0.0;
                l = (float) (kick + hat * noise (random) + 0.02 * std::sin (twoPi * 440.0 * t));
                r = (float) (0.7 * kick + hat * noise (random) + 0.02 * std::sin (twoPi * 660.0 * t));
                break;
            }
            case Material::sweep:
            {
                // 20 Hz to 20 kHz, exponential in frequency, with steps in level every 0.3 s.
                const double seconds = numFrames / (double) sampleRate;
                const double rate = std::log (1000.0) / seconds;
                const double phase = twoPi * 20.0 * (std::exp (rate * t) - 1.0) / rate;
                const double level = ((int) (t / 0.3) % 2 == 0) ? 0.9 : 0.1;
                l = (float) (level * std::sin (phase));
                r = (float) (level * std::cos (phase));
                break;
            }
            case Material::bursts:
            {
                // Full-scale noise bursts of 5 ms to 100 ms, then silence that decays to nothing.
                const int cycle = (int) (0.4f * sampleRate);
                const int length = (int) ((0.005 + 0.095 * ((i / cycle) % 4) / 3.0) * sampleRate);
                if (i % cycle < length)
                {
                    l = noise (random);
                    r = 0.5f * noise (random);
                }
                break;
            }
            case Material::silence:
                break;
            case Material::restAndWake:
            {
                // Bursts until start-up averaging is over, five seconds of digital silence (long
                // enough for every follower to settle), then bursts again.
                const double cycle = 0.4;
                const bool burst = (t < 11.0 || t >= 16.0) && std::fmod (t, cycle) < 0.05;
                if (burst)
                {
                    l = 0.8f * noise (random);
                    r = 0.4f * noise (random);
                }
                break;
            }
        }
        signal.left[(size_t) i] = l;
        signal.right[(size_t) i] = r;
    }
    return signal;
}

struct Settings
{
    float sampleRate;
    float lowDb, midDb, highDb;
    int sensitivity;
    float lowHz, highHz;
};

void setUpEngine (TransientEngine& engine, const Settings& s)
{
    engine.setUp (s.sampleRate);
    engine.setAmounts (s.lowDb, s.midDb, s.highDb);
    engine.setThreshold (kestrova::sensitivityThresholds[(size_t) s.sensitivity]);
    engine.setCrossovers (s.lowHz, s.highHz);
}

struct AccuracyCase
{
    const char* name;
    Material material;
    Settings settings;
    float seconds;
    bool stereo;
};

struct Output
{
    std::vector<float> left, right;
};

Output reference (const AccuracyCase& c, const Stereo& input)
{
    TransientEngine engine;
    setUpEngine (engine, c.settings);
    const size_t n = input.left.size();
    Output out { std::vector<float> (n), std::vector<float> (n) };
    for (size_t i = 0; i < n; ++i)
        engine.processSample (input.left[i], c.stereo ? input.right[i] : 0.0f, out.left[i], out.right[i]);
    return out;
}

using BlockProcess = void (*) (TransientEngine&, const float*, const float*, float*, float*, int);

// The block path, called with the given block sizes in turn (repeating the list), in place; by
// default the build that processBlock picks for this CPU.
Output blockPath (const AccuracyCase& c, const Stereo& input, const std::vector<int>& blockSizes,
                  BlockProcess process = nullptr)
{
    TransientEngine engine;
    setUpEngine (engine, c.settings);
    Output out { input.left, c.stereo ? input.right : std::vector<float> (input.left.size()) };
    const int total = (int) input.left.size();

    for (int start = 0, call = 0; start < total; ++call)
    {
        const int n = std::min (blockSizes[(size_t) call % blockSizes.size()], total - start);
        float* right = out.right.data() + start;
        if (process != nullptr)
            process (engine, out.left.data() + start, c.stereo ? right : nullptr, out.left.data() + start, right, n);
        else
            engine.processBlock (out.left.data() + start, c.stereo ? right : nullptr, out.left.data() + start, right, n);
        start += n;
    }
    return out;
}

// Largest |block - reference| / max(1, |reference|) over both channels.
double worstRelativeError (const Output& block, const Output& ref)
{
    double worst = 0.0;
    for (size_t i = 0; i < ref.left.size(); ++i)
    {
        worst = std::max (worst, std::abs ((double) block.left[i] - ref.left[i]) / std::max (1.0, std::abs ((double) ref.left[i])));
        worst = std::max (worst, std::abs ((double) block.right[i] - ref.right[i]) / std::max (1.0, std::abs ((double) ref.right[i])));
    }
    return worst;
}

class BlockPath : public ::testing::TestWithParam<AccuracyCase>
{
protected:
    Stereo input() const
    {
        const auto& c = GetParam();
        return makeMaterial (c.material, c.settings.sampleRate, (int) (c.seconds * c.settings.sampleRate));
    }
};

// -120 dB: what the block path's vector logarithms and exponentials (about one unit in the last
// place each, amplified at most a few times by the knee and the band gains) must stay within.
constexpr double accuracyBound = 1.0e-6;

TEST_P (BlockPath, StaysWithinTheBoundOfTheReference)
{
    const auto signal = input();
    const auto ref = reference (GetParam(), signal);
    const auto block = blockPath (GetParam(), signal, { 512 });
    const double worst = worstRelativeError (block, ref);
    std::ostringstream text;
    text << std::scientific << worst;
    RecordProperty ("worst_relative_error", text.str());
    EXPECT_LE (worst, accuracyBound);
}

TEST_P (BlockPath, GivesTheSameOutputForEveryBlockSize)
{
    const auto signal = input();
    const auto whole = blockPath (GetParam(), signal, { 1 << 20 });

    for (const auto& sizes : std::vector<std::vector<int>> { { 1 }, { 63 }, { 64 }, { 4096 }, { 3, 200, 1, 77, 1000 } })
    {
        const auto split = blockPath (GetParam(), signal, sizes);
        // Bit for bit: the block boundaries may change nothing at all.
        EXPECT_TRUE (split.left == whole.left && split.right == whole.right) << "first block size " << sizes.front();
    }
}

// With KESTROVA_BLOCK_PATH_OUTPUT set to a folder, each build's output is written there as raw
// floats (left, then right), so that builds for other systems can be compared with this one's.
void writeForComparison (const char* caseName, const char* build, const Output& out)
{
    const char* folder = std::getenv ("KESTROVA_BLOCK_PATH_OUTPUT");

    if (folder == nullptr)
        return;

    std::ofstream file (std::string (folder) + "/" + caseName + "-" + build + ".f32", std::ios::binary);
    for (const auto* channel : { &out.left, &out.right })
        file.write (reinterpret_cast<const char*> (channel->data()), (std::streamsize) (channel->size() * sizeof (float)));
    ASSERT_TRUE (file.good()) << folder;
}

// The block path is built for several instruction sets; every one that this CPU runs must give
// the same output bit for bit, so that the machine a song is rendered on changes nothing. On
// x86-64 the portable build (the one arm64 runs) is held to the baseline build too.
TEST_P (BlockPath, GivesTheSameOutputOnEveryInstructionSet)
{
    const auto signal = input();
    const auto chosen = blockPath (GetParam(), signal, { 512 });
    int compared = 0;

    const auto compare = [&] (const char* name, BlockProcess process)
    {
        const auto out = blockPath (GetParam(), signal, { 512 }, process);
        EXPECT_TRUE (out.left == chosen.left && out.right == chosen.right) << name;
        writeForComparison (GetParam().name, name, out);
        ++compared;
    };

    compare ("portable", kestrova::processBlockPortable);
#if defined(__x86_64__)
    compare ("baseline", kestrova::processBlockBaseline);
    if (__builtin_cpu_supports ("avx2"))
        compare ("AVX2", kestrova::processBlockAvx2);
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        compare ("AVX-512", kestrova::processBlockAvx512);
#endif
    RecordProperty ("instruction_sets_compared", compared);
}

INSTANTIATE_TEST_SUITE_P (
    MaterialsAndSettings, BlockPath,
    ::testing::Values (
        AccuracyCase { "drums_default", Material::drums, { 48000.0f, 6.0f, 6.0f, 6.0f, 5, 200.0f, 3000.0f }, 2.0f, true },
        AccuracyCase { "drums_strongest", Material::drums, { 48000.0f, 16.0f, 16.0f, 16.0f, 11, 80.0f, 12000.0f }, 2.0f, true },
        AccuracyCase { "drums_mono_least_sensitive", Material::drums, { 44100.0f, 16.0f, 3.0f, 9.0f, 0, 300.0f, 2000.0f }, 2.0f, false },
        AccuracyCase { "drums_amounts_off", Material::drums, { 48000.0f, 0.0f, 0.0f, 0.0f, 7, 200.0f, 3000.0f }, 1.0f, true },
        AccuracyCase { "sweep_sensitive", Material::sweep, { 48000.0f, 12.0f, 16.0f, 16.0f, 9, 150.0f, 4000.0f }, 3.0f, true },
        AccuracyCase { "sweep_96k_mono", Material::sweep, { 96000.0f, 16.0f, 8.0f, 16.0f, 11, 200.0f, 8000.0f }, 1.5f, false },
        AccuracyCase { "bursts_strongest", Material::bursts, { 48000.0f, 16.0f, 16.0f, 16.0f, 11, 200.0f, 3000.0f }, 3.0f, true },
        AccuracyCase { "bursts_past_start_up", Material::bursts, { 8000.0f, 16.0f, 10.0f, 16.0f, 4, 100.0f, 2500.0f }, 12.0f, true },
        AccuracyCase { "silence", Material::silence, { 48000.0f, 16.0f, 16.0f, 16.0f, 11, 200.0f, 3000.0f }, 0.5f, true },
        AccuracyCase { "rest_and_wake", Material::restAndWake, { 8000.0f, 16.0f, 12.0f, 16.0f, 9, 100.0f, 2000.0f }, 18.0f, true }),
    [] (const ::testing::TestParamInfo<AccuracyCase>& testInfo) { return std::string (testInfo.param.name); });

// Amount changes between calls reach the block path at the next call, at the same frame as the
// reference sees them.
TEST (BlockPathAutomation, FollowsAmountChangesAtBlockBoundaries)
{
    const Settings settings { 48000.0f, 16.0f, 16.0f, 16.0f, 9, 200.0f, 3000.0f };
    const auto signal = makeMaterial (Material::drums, settings.sampleRate, 48000);
    constexpr int blockSize = 480;

    TransientEngine ref, block;
    setUpEngine (ref, settings);
    setUpEngine (block, settings);
    Output refOut { std::vector<float> (signal.left.size()), std::vector<float> (signal.left.size()) };
    Output blockOut { signal.left, signal.right };

    for (int start = 0, call = 0; start < (int) signal.left.size(); start += blockSize, ++call)
    {
        const float db = (float) ((call * 7) % 17);
        ref.setAmounts (db, 16.0f - db, call % 2 == 0 ? 0.0f : 12.0f);
        block.setAmounts (db, 16.0f - db, call % 2 == 0 ? 0.0f : 12.0f);

        for (int i = start; i < start + blockSize; ++i)
            ref.processSample (signal.left[(size_t) i], signal.right[(size_t) i], refOut.left[(size_t) i], refOut.right[(size_t) i]);
        block.processBlock (blockOut.left.data() + start, blockOut.right.data() + start,
                            blockOut.left.data() + start, blockOut.right.data() + start, blockSize);
    }

    EXPECT_LE (worstRelativeError (blockOut, refOut), accuracyBound);
}
} // namespace
