// The built CLAP module as a CLAP host drives it: through CLAP's C interface alone.

#include "../support/BuildPaths.h"
#include "BuiltPlugin.h"
#include "ClapPluginHost.h"
#include "../support/GoldenStimuli.h"

#include "processor/clap/ClapExtensions.h"

#include <clap/ext/latency.h>

#include "ChannelRouting.h"
#include "TransientEngine.h"

#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <thread>

namespace kestrova
{
namespace
{
constexpr auto pluginId = "audio.kestrova.kestrova";
constexpr uint32_t blockSize = 512;

// The IDs hosts have stored in projects: frozen.
struct ParameterCase
{
    clap_id id;
    const char* name;
    double minimum, maximum, defaultValue, step;
    const char* textOfDefault;
    // Where hosts list it, and whether its steps are CLAP's whole numbers.
    const char* module;
    bool stepped;
};

const ParameterCase parameterCases[] {
    { 1, "Bass Dynamics", 0.0, 16.0, 0.0, 1.0, "0 dB", "Bass", true },
    { 2, "Crossover", 30.0, 500.0, 200.0, 10.0, "200 Hz", "Bass to Mids", false },
    { 3, "Mids Dynamics", 0.0, 16.0, 0.0, 1.0, "0 dB", "Mids", true },
    { 4, "Crossover", 1000.0, 5000.0, 3000.0, 50.0, "3000 Hz", "Mids to Treble", false },
    { 5, "Treble Dynamics", 0.0, 16.0, 0.0, 1.0, "0 dB", "Treble", true },
    { 6, "Sensitivity", 0.0, 11.0, 5.0, 1.0, "5", "", true },
};

// The processor's parameter IDs, in the order both formats list the parameters.
const char* const processorIds[] { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn",
                                   "xo_freqSplit2", "12t_companddBIn", "13floor" };

const ClapModule& builtModule()
{
    static const ClapModule module (kestrova::build::clapModule);
    return module;
}

// Decaying bursts every 4800 frames with a different tone on each side, from frame `start` on.
void fillBursts (std::vector<float>& left, std::vector<float>& right, int64_t start)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto frame = static_cast<float> (start + static_cast<int64_t> (i));
        const auto envelope = 0.5f * std::exp (-0.002f * std::fmod (frame, 4800.0f));
        left[i] = envelope * std::sin (0.03f * frame);
        right[i] = envelope * std::sin (0.07f * frame);
    }
}

class ClapPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (builtModule().getError(), "");
        ASSERT_NE (plugin.get(), nullptr);
        ASSERT_NE (plugin.params, nullptr);
        ASSERT_NE (plugin.state, nullptr);
        ASSERT_NE (plugin.audioPorts, nullptr);
    }

    // Every call the plug-in made to a main-thread function of the host came on the main thread.
    void TearDown() override
    {
        EXPECT_EQ (plugin.callsFromWrongThread, std::vector<std::string> {});
    }

    // Processes `frames` of bursts in place through `instance`, in blocks of `block` frames, the
    // events given to the block numbered `eventBlock`; returns each block's two channels in turn.
    static std::vector<float> run (ClapPluginHost& instance, size_t frames, uint32_t block, const ClapEventList& events,
                                   size_t eventBlock = 0)
    {
        std::vector<float> result;
        const ClapEventList none;

        for (size_t done = 0; done < frames; done += block)
        {
            const auto count = static_cast<uint32_t> (std::min<size_t> (block, frames - done));
            std::vector<float> left (count), right (count);
            fillBursts (left, right, static_cast<int64_t> (done));
            float* channels[] { left.data(), right.data() };
            EXPECT_EQ (instance.process (channels, channels, 2, count, done / block == eventBlock ? events : none), CLAP_PROCESS_CONTINUE);
            result.insert (result.end(), left.begin(), left.end());
            result.insert (result.end(), right.begin(), right.end());
        }

        return result;
    }

    ClapPluginHost plugin { builtModule(), pluginId };
};

TEST (ClapModuleTest, FactoryDescribesThePlugInAndCreatesOnlyItsExactId)
{
    const auto& module = builtModule();
    ASSERT_EQ (module.getError(), "");
    const auto* factory = module.getFactory();
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, pluginId);
    EXPECT_STREQ (descriptor->name, "Kestrova");
    EXPECT_STREQ (descriptor->vendor, "Kestrova Audio");
    EXPECT_STREQ (descriptor->version, KESTROVA_PROJECT_VERSION);

    std::vector<std::string> features;
    for (auto* const* feature = descriptor->features; *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "transient-shaper", "stereo", "mono" }));

    const ClapPluginHost exact (module, pluginId);
    EXPECT_NE (exact.get(), nullptr);
    EXPECT_EQ (exact.get()->desc, descriptor);

    for (const auto* other : { "audio.kestrova.kestrova2", "audio.kestrova.kestrov", "", "Kestrova" })
        EXPECT_EQ (ClapPluginHost (module, other).get(), nullptr) << other;
}

TEST_F (ClapPluginTest, StereoPortsProcessInPlaceWithoutLatencyOrTail)
{
    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (plugin.audioPorts->count (plugin.get(), isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (plugin.audioPorts->get (plugin.get(), 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);

        clap_audio_port_info_t other {};
        ASSERT_TRUE (plugin.audioPorts->get (plugin.get(), 0, ! isInput, &other));
        EXPECT_EQ (info.in_place_pair, other.id);
        EXPECT_FALSE (plugin.audioPorts->get (plugin.get(), 1, isInput, &info));
    }

    const auto* latency = static_cast<const clap_plugin_latency_t*> (plugin.get()->get_extension (plugin.get(), CLAP_EXT_LATENCY));
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (plugin.get()), 0u);

    struct Tail { uint32_t (*get) (const clap_plugin_t*); };
    const auto* tail = static_cast<const Tail*> (plugin.get()->get_extension (plugin.get(), "clap.tail"));
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (tail->get (plugin.get()), 0u);
}

TEST_F (ClapPluginTest, ParametersHaveTheirFrozenIdsRangesDefaultsAndTexts)
{
    ASSERT_EQ (plugin.params->count (plugin.get()), std::size (parameterCases));

    for (uint32_t index = 0; index < std::size (parameterCases); ++index)
    {
        const auto& expected = parameterCases[index];
        SCOPED_TRACE (expected.id);
        clap_param_info_t info {};
        ASSERT_TRUE (plugin.params->get_info (plugin.get(), index, &info));
        EXPECT_EQ (info.id, expected.id);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.min_value, expected.minimum);
        EXPECT_EQ (info.max_value, expected.maximum);
        EXPECT_EQ (info.default_value, expected.defaultValue);
        EXPECT_STREQ (info.module, expected.module);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.stepped);
        EXPECT_EQ (plugin.value (expected.id), expected.defaultValue);

        char text[CLAP_NAME_SIZE];
        ASSERT_TRUE (plugin.params->value_to_text (plugin.get(), expected.id, expected.defaultValue, text, sizeof (text)));
        EXPECT_STREQ (text, expected.textOfDefault);

        // Every step of the range: value to text to the same value, and back to the same text.
        for (double value = expected.minimum; value <= expected.maximum; value += expected.step)
        {
            ASSERT_TRUE (plugin.params->value_to_text (plugin.get(), expected.id, value, text, sizeof (text)));
            double parsed = -1.0;
            ASSERT_TRUE (plugin.params->text_to_value (plugin.get(), expected.id, text, &parsed)) << text;
            EXPECT_EQ (parsed, value) << text;
        }
    }

    EXPECT_FALSE (plugin.params->get_info (plugin.get(), 6, nullptr));
    double value = 0.0;
    EXPECT_FALSE (plugin.params->get_value (plugin.get(), 7, &value));
    EXPECT_FALSE (plugin.params->text_to_value (plugin.get(), 1, "loud", &value));
    char text[8];
    EXPECT_FALSE (plugin.params->value_to_text (plugin.get(), 1, std::numeric_limits<double>::quiet_NaN(), text, sizeof (text)));
    EXPECT_TRUE (plugin.params->value_to_text (plugin.get(), 4, 3000.0, text, 3));
    EXPECT_STREQ (text, "30");
}

// Values from a host's events, when it is not processing (flush): made legal where they enter.
TEST_F (ClapPluginTest, FlushedValuesAreLimitedAndNaNAndForeignEventsIgnored)
{
    const struct
    {
        double sent, expected;
        uint16_t space;
    } cases[] {
        { 12.0, 12.0, CLAP_CORE_EVENT_SPACE_ID },
        { 7.4, 7.0, CLAP_CORE_EVENT_SPACE_ID },
        { 40.0, 16.0, CLAP_CORE_EVENT_SPACE_ID },
        { -3.0, 0.0, CLAP_CORE_EVENT_SPACE_ID },
        { std::numeric_limits<double>::infinity(), 16.0, CLAP_CORE_EVENT_SPACE_ID },
        { std::numeric_limits<double>::quiet_NaN(), 16.0, CLAP_CORE_EVENT_SPACE_ID },
        { 3.0, 16.0, 1234 },
    };

    for (const auto& c : cases)
    {
        ClapEventList events;
        events.addParameterValue (0, 1, c.sent, c.space);
        events.addParameterValue (0, 99, 5.0);
        plugin.params->flush (plugin.get(), events.get(), nullptr);
        EXPECT_EQ (plugin.value (1), c.expected) << c.sent;
    }
}

// A crossover is continuous to the host, which may send any value between its steps: the text the
// host shows for that value is the step that the plug-in then plays, and reports.
TEST_F (ClapPluginTest, CrossoverValuesBetweenStepsShowTheStepThatPlays)
{
    const struct
    {
        clap_id id;
        double sent, played;
        const char* text;
    } cases[] {
        { 4, 3020.0, 3000.0, "3000 Hz" },
        { 4, 3030.0, 3050.0, "3050 Hz" },
        { 2, 143.0, 140.0, "140 Hz" },
    };

    for (const auto& c : cases)
    {
        char text[CLAP_NAME_SIZE];
        ASSERT_TRUE (plugin.params->value_to_text (plugin.get(), c.id, c.sent, text, sizeof (text)));
        EXPECT_STREQ (text, c.text) << c.sent;

        ClapEventList events;
        events.addParameterValue (0, c.id, c.sent);
        plugin.params->flush (plugin.get(), events.get(), nullptr);
        EXPECT_EQ (plugin.value (c.id), c.played) << c.sent;
    }
}

// A change at frame N of a block gives, to the bit, what the engine gives when it is driven
// directly and changed at frame N. The block holds a burst's attack at its frame 192.
TEST_F (ClapPluginTest, ParameterEventsTakeEffectAtTheirExactFrame)
{
    constexpr size_t blocks = 12, eventBlock = 9, frames = blocks * blockSize;
    std::vector<float> changedAtBlockStart;

    for (const uint32_t frame : { 0u, 1u, 192u, 200u, 300u, 511u })
    {
        SCOPED_TRACE (frame);
        ClapPluginHost instance (builtModule(), pluginId);
        ASSERT_TRUE (instance.activate (testSampleRate, blockSize));
        ClapEventList events;
        events.addParameterValue (frame, 1, 12.0);
        events.addParameterValue (frame, 6, 9.0);
        const auto output = run (instance, frames, blockSize, events, eventBlock);

        TransientEngine engine;
        engine.setUp (static_cast<float> (testSampleRate));
        engine.setAmounts (0.0f, 0.0f, 0.0f);
        engine.setThreshold (thresholdForSensitivity (5.0f));
        engine.setCrossovers (200.0f, 3000.0f);
        std::vector<float> left (frames), right (frames);
        fillBursts (left, right, 0);
        const auto change = eventBlock * blockSize + frame;
        float* channels[] { left.data(), right.data() };
        processChannels (engine, channels, 2, 2, 2, static_cast<int> (change));
        engine.setAmounts (12.0f, 0.0f, 0.0f);
        engine.setThreshold (thresholdForSensitivity (9.0f));
        float* rest[] { left.data() + change, right.data() + change };
        processChannels (engine, rest, 2, 2, 2, static_cast<int> (frames - change));

        for (size_t block = 0; block < blocks; ++block)
            for (size_t i = 0; i < blockSize; ++i)
            {
                const auto at = block * blockSize + i;
                ASSERT_EQ (output[2 * block * blockSize + i], left[at]) << "left, frame " << at;
                ASSERT_EQ (output[(2 * block + 1) * blockSize + i], right[at]) << "right, frame " << at;
            }

        // Once the attack has begun, applying the change at the block's start would sound different.
        if (frame == 0)
        {
            changedAtBlockStart = output;
        }
        else if (frame > 192)
        {
            EXPECT_NE (output, changedAtBlockStart);
        }
    }
}

TEST_F (ClapPluginTest, InPlaceAndOutOfPlaceGiveTheSameOutput)
{
    ClapPluginHost other (builtModule(), pluginId);
    ClapEventList settings;
    settings.addParameterValue (0, 3, 10.0);
    settings.addParameterValue (0, 6, 8.0);
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    ASSERT_TRUE (other.activate (testSampleRate, blockSize));
    const auto inPlace = run (plugin, 8 * blockSize, blockSize, settings);

    std::vector<float> outOfPlace;
    const ClapEventList none;
    for (size_t done = 0; done < 8 * blockSize; done += blockSize)
    {
        std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize, 9.0f), outRight (blockSize, 9.0f);
        fillBursts (left, right, static_cast<int64_t> (done));
        const auto input = left;
        float* in[] { left.data(), right.data() };
        float* out[] { outLeft.data(), outRight.data() };
        ASSERT_EQ (other.process (in, out, 2, blockSize, done == 0 ? settings : none), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (left, input);
        outOfPlace.insert (outOfPlace.end(), outLeft.begin(), outLeft.end());
        outOfPlace.insert (outOfPlace.end(), outRight.begin(), outRight.end());
    }

    EXPECT_EQ (inPlace, outOfPlace);
}

// Every rate from 1 kHz to 768 kHz and block sizes from 1 to 16384 frames, fixed and random, at
// the most extreme settings: the output stays finite and never subnormal.
TEST_F (ClapPluginTest, OutputIsFiniteAndNeverSubnormalAtAnyRateAndBlockSize)
{
    std::mt19937 random (7);

    for (const double rate : { 1000.0, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 })
    {
        ClapPluginHost instance (builtModule(), pluginId);
        ASSERT_TRUE (instance.activate (rate, 16384));
        ClapEventList extreme;
        for (const clap_id amount : { 1u, 3u, 5u })
            extreme.addParameterValue (0, amount, 16.0);
        extreme.addParameterValue (0, 6, 11.0);

        const ClapEventList none;
        int64_t position = 0;
        for (uint32_t block : { 1u, 7u, 64u, 511u, 4096u, 16384u, 0u, 0u, 0u, 0u })
        {
            if (block == 0)
                block = std::uniform_int_distribution<uint32_t> (1, 16384) (random);

            std::vector<float> left (block), right (block);
            fillBursts (left, right, position);
            // Long stretches of silence after the bursts let the followers decay towards subnormals.
            if (position > 20000)
                std::fill (right.begin(), right.end(), 0.0f);
            float* channels[] { left.data(), right.data() };
            ASSERT_EQ (instance.process (channels, channels, 2, block, position == 0 ? extreme : none), CLAP_PROCESS_CONTINUE);
            position += block;

            for (const auto& channel : { left, right })
                for (const float sample : channel)
                    ASSERT_TRUE (std::isfinite (sample) && std::fpclassify (sample) != FP_SUBNORMAL)
                        << sample << " at " << rate << " Hz, block of " << block;
        }
    }
}

// Whatever the transport says, or when there is none, the sound is the same: the plug-in follows
// only its input. Transport events among the parameter events change nothing either.
TEST_F (ClapPluginTest, TransportChangesNothing)
{
    ClapPluginHost other (builtModule(), pluginId);
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    ASSERT_TRUE (other.activate (testSampleRate, blockSize));
    const ClapEventList none;
    const auto withoutTransport = run (plugin, 16 * blockSize, blockSize, none);

    std::mt19937 random (5);
    clap_event_transport_t transport {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    other.transport = &transport;
    std::vector<float> withTransport;

    for (int block = 0; block < 16; ++block)
    {
        transport.flags = random();
        transport.song_pos_beats = static_cast<clap_beattime> (random());
        transport.song_pos_seconds = static_cast<clap_sectime> (random());
        transport.tempo = std::uniform_real_distribution<double> (-1000.0, 1000.0) (random);
        transport.tempo_inc = std::uniform_real_distribution<double> (-1.0, 1.0) (random);
        transport.bar_number = static_cast<int32_t> (random());
        transport.tsig_num = static_cast<uint16_t> (random());
        transport.tsig_denom = static_cast<uint16_t> (random());

        std::vector<float> left (blockSize), right (blockSize);
        fillBursts (left, right, block * static_cast<int64_t> (blockSize));
        float* channels[] { left.data(), right.data() };
        ASSERT_EQ (other.process (channels, channels, 2, blockSize, none), CLAP_PROCESS_CONTINUE);
        withTransport.insert (withTransport.end(), left.begin(), left.end());
        withTransport.insert (withTransport.end(), right.begin(), right.end());
    }

    EXPECT_EQ (withTransport, withoutTransport);
}

// Values anywhere in each range and at its ends, at random frames of random blocks: the plug-in
// keeps each value on its parameter's step and inside its range, and its output stays finite.
TEST_F (ClapPluginTest, RandomValuesAtRandomFramesStayLegalAndTheOutputFinite)
{
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    std::mt19937 random (3);
    int64_t position = 0;

    for (int block = 0; block < 200; ++block)
    {
        ClapEventList events;
        std::vector<uint32_t> frames (4);
        for (auto& frame : frames)
            frame = std::uniform_int_distribution<uint32_t> (0, blockSize - 1) (random);
        std::sort (frames.begin(), frames.end());

        for (const auto frame : frames)
        {
            const auto& parameter = parameterCases[std::uniform_int_distribution<size_t> (0, std::size (parameterCases) - 1) (random)];
            const double choices[] { parameter.minimum, parameter.maximum,
                                     std::uniform_real_distribution<double> (parameter.minimum, parameter.maximum) (random) };
            events.addParameterValue (frame, parameter.id, choices[std::uniform_int_distribution<int> (0, 2) (random)]);
        }

        std::vector<float> left (blockSize), right (blockSize);
        fillBursts (left, right, position);
        position += blockSize;
        float* channels[] { left.data(), right.data() };
        ASSERT_EQ (plugin.process (channels, channels, 2, blockSize, events), CLAP_PROCESS_CONTINUE);

        for (const auto& channel : { left, right })
            for (const float sample : channel)
                ASSERT_TRUE (std::isfinite (sample));

        for (const auto& parameter : parameterCases)
        {
            const auto value = plugin.value (parameter.id);
            ASSERT_GE (value, parameter.minimum);
            ASSERT_LE (value, parameter.maximum);
            ASSERT_EQ (std::fmod (value - parameter.minimum, parameter.step), 0.0) << parameter.name << " " << value;
        }
    }
}

// Non-finite input samples are processed as silence, and minutes of silence stay exact silence.
TEST_F (ClapPluginTest, NonFiniteInputAndLongSilenceGiveFiniteOutput)
{
    ClapEventList extreme;
    for (const clap_id amount : { 1u, 3u, 5u })
        extreme.addParameterValue (0, amount, 16.0);
    plugin.params->flush (plugin.get(), extreme.get(), nullptr);
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));

    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> left (blockSize, nan), right (blockSize, inf);
    right[7] = -inf;
    float* channels[] { left.data(), right.data() };
    ASSERT_EQ (plugin.process (channels, channels, 2, blockSize, ClapEventList()), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (left, std::vector<float> (blockSize, 0.0f));
    EXPECT_EQ (right, std::vector<float> (blockSize, 0.0f));

    const ClapEventList none;
    for (int block = 0; block < 2 * 60 * 48000 / static_cast<int> (blockSize); ++block)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        const auto status = plugin.process (channels, channels, 2, blockSize, none);
        ASSERT_TRUE (status == CLAP_PROCESS_CONTINUE || status == CLAP_PROCESS_SLEEP) << status;
        ASSERT_EQ (left, std::vector<float> (blockSize, 0.0f)) << "block " << block;
        ASSERT_EQ (right, std::vector<float> (blockSize, 0.0f)) << "block " << block;
    }
}

// Once silence leaves the engine as it was, the plug-in lets the host stop calling it; woken by a
// new attack, it sounds to the bit as an instance that went on processing the silence does. A
// signal that never falls silent never lets it sleep.
TEST_F (ClapPluginTest, SleepsInSilenceThatChangesNothingAndWakesAsIfItNeverSlept)
{
    ClapPluginHost awake { builtModule(), pluginId };
    const ClapEventList none;
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    ASSERT_TRUE (awake.activate (testSampleRate, blockSize));
    constexpr size_t tenSeconds = 10 * 48000;
    EXPECT_EQ (run (plugin, tenSeconds, blockSize, none), run (awake, tenSeconds, blockSize, none));

    // A silent block through `instance`: its status, and its output's two channels in turn.
    const auto silentBlock = [&none] (ClapPluginHost& instance, std::vector<float>& output)
    {
        std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
        float* channels[] { left.data(), right.data() };
        const auto status = instance.process (channels, channels, 2, blockSize, none);
        output = left;
        output.insert (output.end(), right.begin(), right.end());
        return status;
    };
    const std::vector<float> silence (2 * blockSize, 0.0f);

    // The bursts' last echoes die away alike in both, until the plug-in may sleep.
    constexpr int twoMinutes = 120 * 48000 / static_cast<int> (blockSize);
    int silentBlocks = 0;
    for (; silentBlocks < twoMinutes; ++silentBlocks)
    {
        std::vector<float> sleeperOutput, awakeOutput;
        const auto status = silentBlock (plugin, sleeperOutput);
        silentBlock (awake, awakeOutput);
        ASSERT_EQ (sleeperOutput, awakeOutput) << "block " << silentBlocks;
        if (status == CLAP_PROCESS_SLEEP)
        {
            EXPECT_EQ (sleeperOutput, silence);
            break;
        }
    }
    ASSERT_LT (silentBlocks, twoMinutes) << "never slept in two minutes of silence";

    // The sleeper is not called while its input stays silent; the other one goes on for a minute,
    // all of it silence.
    plugin.get()->stop_processing (plugin.get());
    for (int block = 0; block < twoMinutes / 2; ++block)
    {
        std::vector<float> output;
        silentBlock (awake, output);
        ASSERT_EQ (output, silence) << "block " << block;
    }
    ASSERT_TRUE (plugin.get()->start_processing (plugin.get()));

    EXPECT_EQ (run (plugin, 48000, blockSize, none), run (awake, 48000, blockSize, none));
}

// A host loads presets and undo steps on its main thread while its audio thread goes on: the values
// of a loaded state are the host's own, and none of them comes back to it as an edit of the
// user's (which would write automation or mark the project changed).
TEST_F (ClapPluginTest, StatesLoadedWhileAudioRunsComeBackToTheHostAsNoEdit)
{
    const auto defaults = plugin.save();
    ClapEventList changes;
    for (const auto& c : parameterCases)
        changes.addParameterValue (0, c.id, c.maximum);
    plugin.params->flush (plugin.get(), changes.get(), nullptr);
    const auto changed = plugin.save();
    ASSERT_FALSE (defaults.empty());
    ASSERT_NE (changed, defaults);
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));

    std::atomic<bool> playing { true };
    std::thread audio ([this, &playing]
    {
        std::vector<float> left (blockSize), right (blockSize);
        float* channels[] { left.data(), right.data() };
        const ClapEventList none;
        for (int64_t start = 0; playing.load(); start += blockSize)
        {
            fillBursts (left, right, start);
            plugin.process (channels, channels, 2, blockSize, none);
        }
    });

    for (int load = 0; load < 400; ++load)
        EXPECT_TRUE (plugin.load (load % 2 == 0 ? changed : defaults));

    playing = false;
    audio.join();
    plugin.runMainLoop (50);
    EXPECT_TRUE (plugin.receivedEvents.empty()) << plugin.receivedEvents.size() << " events, the first for parameter "
                                                << plugin.receivedEvents.front().parameter;
}

// After deactivating, a reset or reactivating, the plug-in starts from scratch as a new one does.
TEST_F (ClapPluginTest, ResetAndReactivationStartAfresh)
{
    const ClapEventList none;
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    const auto fresh = run (plugin, 4 * blockSize, blockSize, none);

    plugin.get()->reset (plugin.get());
    EXPECT_EQ (run (plugin, 4 * blockSize, blockSize, none), fresh);

    plugin.deactivate();
    ASSERT_TRUE (plugin.activate (96000.0, blockSize));
    run (plugin, 4 * blockSize, blockSize, none);
    plugin.deactivate();
    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    EXPECT_EQ (run (plugin, 4 * blockSize, blockSize, none), fresh);
}

// A host that calls out of order, or with sizes and rates no host may use, gets a refusal.
TEST_F (ClapPluginTest, CallsOutOfOrderAreRefused)
{
    std::vector<float> left (blockSize, 0.5f), right (blockSize, 0.5f);
    float* channels[] { left.data(), right.data() };
    EXPECT_EQ (plugin.process (channels, channels, 2, blockSize, ClapEventList()), CLAP_PROCESS_ERROR);
    EXPECT_EQ (left, std::vector<float> (blockSize, 0.5f));
    EXPECT_FALSE (plugin.get()->start_processing (plugin.get()));

    for (const double badRate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300 })
        EXPECT_FALSE (plugin.get()->activate (plugin.get(), badRate, 1, blockSize)) << badRate;
    EXPECT_FALSE (plugin.get()->activate (plugin.get(), testSampleRate, 1, 0));

    ASSERT_TRUE (plugin.activate (testSampleRate, blockSize));
    std::vector<float> tooLong (blockSize + 1);
    float* longChannels[] { tooLong.data(), tooLong.data() };
    EXPECT_EQ (plugin.process (longChannels, longChannels, 2, blockSize + 1, ClapEventList()), CLAP_PROCESS_ERROR);
    EXPECT_EQ (plugin.get()->process (plugin.get(), nullptr), CLAP_PROCESS_ERROR);
    EXPECT_FALSE (plugin.state->load (plugin.get(), nullptr));
    EXPECT_FALSE (plugin.state->save (plugin.get(), nullptr));
    EXPECT_EQ (plugin.get()->get_extension (plugin.get(), nullptr), nullptr);
}

TEST_F (ClapPluginTest, StateSavesTheSameBytesAndLoadsFromAStreamOfSmallPieces)
{
    ClapEventList settings;
    settings.addParameterValue (0, 1, 12.0);
    settings.addParameterValue (0, 2, 140.0);
    settings.addParameterValue (0, 6, 8.0);
    plugin.params->flush (plugin.get(), settings.get(), nullptr);

    const auto saved = plugin.save();
    ASSERT_FALSE (saved.empty());
    EXPECT_EQ (plugin.save(), saved);

    for (const size_t piece : { size_t (1), size_t (2), size_t (3), size_t (7), size_t (13), SIZE_MAX })
    {
        ClapPluginHost other (builtModule(), pluginId);
        ASSERT_TRUE (other.load (saved, piece)) << piece;
        EXPECT_EQ (other.save(), saved) << piece;
        EXPECT_EQ (other.value (1), 12.0);
        EXPECT_EQ (other.value (2), 140.0);
        EXPECT_EQ (other.value (6), 8.0);
    }
}

// The CLAP state is the processor's tree, as the VST3 builds save it inside their component state
// (after the wrapper's 16-byte header and 160-byte bank header, before the wrapper's own data):
// states that the Debian 12 and 13 VST3 builds saved load, and the CLAP saves the same bytes.
TEST_F (ClapPluginTest, LoadsAndSavesTheTreeThatTheVst3BuildsSave)
{
    for (const auto* name : { "debian12-juce7.state", "debian13-juce8.state" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock componentState;
        ASSERT_TRUE (juce::File (kestrova::build::savedStatesDir).getChildFile (name).loadFileAsData (componentState));
        constexpr size_t chunkStart = 16 + 160;
        ASSERT_GT (componentState.getSize(), chunkStart);

        // The processor's tree alone, as JUCE writes it.
        juce::MemoryOutputStream tree;
        juce::ValueTree::readFromData (componentState.begin() + chunkStart, componentState.getSize() - chunkStart).writeToStream (tree);
        ASSERT_EQ (std::memcmp (tree.getData(), componentState.begin() + chunkStart, tree.getDataSize()), 0);
        const std::vector<char> vst3Tree (static_cast<const char*> (tree.getData()), static_cast<const char*> (tree.getData()) + tree.getDataSize());

        ClapPluginHost instance (builtModule(), pluginId);
        ASSERT_TRUE (instance.load (vst3Tree, 5));
        const double saved[] { 8.0, 260.0, 3.0, 4500.0, 16.0, 9.0 };
        for (size_t i = 0; i < std::size (saved); ++i)
            EXPECT_EQ (instance.value (parameterCases[i].id), saved[i]) << parameterCases[i].name;

        EXPECT_EQ (instance.save(), vst3Tree);
        EXPECT_EQ (instance.valueRescans, 1);
    }
}

// An empty stream, random bytes and cut states are refused, and the values stay as they were.
TEST_F (ClapPluginTest, DamagedStatesAreRefusedAndChangeNothing)
{
    ClapEventList settings;
    settings.addParameterValue (0, 3, 9.0);
    plugin.params->flush (plugin.get(), settings.get(), nullptr);
    const auto before = plugin.save();

    std::vector<std::vector<char>> damaged { {}, std::vector<char> (before.begin(), before.begin() + 3),
                                             std::vector<char> (before.begin(), before.begin() + static_cast<long> (before.size() / 2)) };
    std::mt19937 random (11);
    for (int i = 0; i < 3; ++i)
    {
        std::vector<char> noise (1 << 20);
        for (auto& byte : noise)
            byte = static_cast<char> (random());
        damaged.push_back (std::move (noise));
    }

    for (const auto& bytes : damaged)
    {
        EXPECT_FALSE (plugin.load (bytes, 4096)) << bytes.size() << " bytes";
        EXPECT_EQ (plugin.save(), before);
    }
}

// Chooses the ports configuration with the given channel counts.
bool selectLayout (const ClapPluginHost& instance, int inputs, int outputs)
{
    const auto* configs = instance.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (configs == nullptr)
        return false;

    for (uint32_t i = 0; i < configs->count (instance.get()); ++i)
    {
        clap_audio_ports_config_t config {};
        if (configs->get (instance.get(), i, &config) && config.main_input_channel_count == static_cast<uint32_t> (inputs)
            && config.main_output_channel_count == static_cast<uint32_t> (outputs))
            return configs->select (instance.get(), config.id);
    }

    return false;
}

class ClapGolden : public testing::TestWithParam<test::GoldenCase>
{
};

// The stored stimuli with their layouts, rates, block sizes and settings, through the CLAP and
// through the VST3 as JUCE hosts it: the same processor gives the same bits.
TEST_P (ClapGolden, OutputIsBitIdenticalToTheVst3s)
{
    const auto& golden = GetParam();
    const auto input = test::makeStimulus (golden);
    const auto frames = golden.numSamples;
    const auto block = golden.blockSize;

    juce::VST3PluginFormat format;
    juce::String error;
    auto vst3 = loadPlugin (format, kestrova::build::vst3Bundle, golden.sampleRate, block, error);
    ASSERT_NE (vst3, nullptr) << error;
    juce::AudioProcessor::BusesLayout layout;
    const auto set = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    layout.inputBuses.add (set (golden.inputChannels));
    layout.outputBuses.add (set (golden.outputChannels));
    ASSERT_TRUE (vst3->setBusesLayout (layout));

    ClapPluginHost clap (builtModule(), pluginId);
    ASSERT_TRUE (selectLayout (clap, golden.inputChannels, golden.outputChannels));
    ClapEventList settings;

    for (const auto& setting : golden.parameters)
    {
        const auto index = static_cast<size_t> (std::find_if (std::begin (processorIds), std::end (processorIds),
                                                              [&] (const char* id) { return std::strcmp (id, setting.id) == 0; })
                                                - std::begin (processorIds));
        ASSERT_LT (index, std::size (processorIds)) << setting.id;
        const auto& range = parameterCases[index];
        vst3->getParameters()[static_cast<int> (index)]->setValue (static_cast<float> ((setting.value - range.minimum) / (range.maximum - range.minimum)));
        settings.addParameterValue (0, range.id, setting.value);
    }

    clap.params->flush (clap.get(), settings.get(), nullptr);
    vst3->prepareToPlay (golden.sampleRate, block);
    ASSERT_TRUE (clap.activate (golden.sampleRate, static_cast<uint32_t> (block)));

    juce::AudioBuffer<float> vst3Output (juce::jmax (golden.inputChannels, golden.outputChannels), frames);
    vst3Output.clear();
    for (int channel = 0; channel < golden.inputChannels; ++channel)
        vst3Output.copyFrom (channel, 0, input, channel, 0, frames);

    juce::AudioBuffer<float> clapInput (input), clapOutput (golden.outputChannels, frames);
    juce::MidiBuffer midi;
    const ClapEventList none;

    for (int start = 0; start < frames; start += block)
    {
        const auto length = std::min (block, frames - start);
        juce::AudioBuffer<float> run (vst3Output.getArrayOfWritePointers(), vst3Output.getNumChannels(), start, length);
        vst3->processBlock (run, midi);

        std::vector<float*> in, out;
        for (int channel = 0; channel < golden.inputChannels; ++channel)
            in.push_back (clapInput.getWritePointer (channel, start));
        for (int channel = 0; channel < golden.outputChannels; ++channel)
            out.push_back (clapOutput.getWritePointer (channel, start));
        ASSERT_EQ (clap.process (in.data(), static_cast<uint32_t> (in.size()), out.data(), static_cast<uint32_t> (out.size()),
                                 static_cast<uint32_t> (length), none),
                   CLAP_PROCESS_CONTINUE);
    }

    for (int channel = 0; channel < golden.outputChannels; ++channel)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (clapOutput.getSample (channel, i), vst3Output.getSample (channel, i)) << "channel " << channel << ", frame " << i;

    // The settings lifted the attacks, so the comparison is of processed sound.
    EXPECT_GT (clapOutput.getMagnitude (0, frames), input.getMagnitude (0, frames) * 1.2f);
    vst3->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Stimuli, ClapGolden, testing::ValuesIn (test::goldenCases()),
                          [] (const auto& testCase) { return std::regex_replace (testCase.param.name, std::regex ("-"), "_"); });

} // namespace
} // namespace kestrova
