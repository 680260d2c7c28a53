// Values a host may send that no parameter may take as they are: NaN, infinities and values out
// of range, as a normalised value (the way the VST3 and LV2 wrappers set a parameter), as a
// plain value to the processor's listener and as a "value" in a loaded state.

#include "PlainValue.h"
#include "processor/VexalProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using kestrova::VexalProcessor;
using kestrova::test::setPlain;

namespace
{
struct ParameterRange
{
    const char* id;
    float minimum, maximum, defaultValue, before; // `before`: a legal value set first
};

const ParameterRange ranges[] {
    { "10b_companddBIn", 0.0f, 16.0f, 0.0f, 7.0f },
    { "xo_freqSplit1", 30.0f, 500.0f, 200.0f, 320.0f },
    { "11m_companddBIn", 0.0f, 16.0f, 0.0f, 9.0f },
    { "xo_freqSplit2", 1000.0f, 5000.0f, 3000.0f, 4250.0f },
    { "12t_companddBIn", 0.0f, 16.0f, 0.0f, 11.0f },
    { "13floor", 0.0f, 11.0f, 5.0f, 8.0f },
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// What a bad value becomes: the value before it, the default, or an end of the range.
enum class Becomes { before, defaultValue, minimum, maximum };

float expectedPlain (const ParameterRange& range, Becomes becomes)
{
    switch (becomes)
    {
        case Becomes::before:       return range.before;
        case Becomes::defaultValue: return range.defaultValue;
        case Becomes::minimum:      return range.minimum;
        case Becomes::maximum:      return range.maximum;
    }
    return nan;
}

float cachedValue (const VexalProcessor& processor, const std::string& id)
{
    if (id == "10b_companddBIn") return processor.bassAmount.load();
    if (id == "xo_freqSplit1")   return processor.lowCrossover.load();
    if (id == "11m_companddBIn") return processor.midAmount.load();
    if (id == "xo_freqSplit2")   return processor.highCrossover.load();
    if (id == "12t_companddBIn") return processor.trebleAmount.load();
    return processor.sensitivity.load();
}

// Every parameter-driven engine field is finite and the processor still gives finite output.
void expectEngineSound (VexalProcessor& processor)
{
    const auto& e = processor.engine;
    EXPECT_TRUE (std::isfinite (e.lowSplitCoeff.load()) && std::isfinite (e.highSplitCoeff.load()));
    for (const auto& band : e.bands)
        EXPECT_TRUE (std::isfinite (band.amountFactor.load()) && std::isfinite (band.threshold.load()));

    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i * (ch + 1))) * (i % 128 == 0 ? 4.0f : 1.0f));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << ch << " " << i;
}

void expectParameterHolds (VexalProcessor& processor, const ParameterRange& range, float plain)
{
    auto* parameter = processor.parameters.getParameter (range.id);
    EXPECT_EQ (processor.parameters.getRawParameterValue (range.id)->load(), plain);
    EXPECT_EQ (parameter->convertFrom0to1 (parameter->getValue()), plain);
    EXPECT_EQ (cachedValue (processor, range.id), plain);
}

struct NormalisedCase
{
    const char* name;
    float value;
    Becomes becomes;
};

// A NaN leaves the parameter as it was; anything else goes to the nearest end of the range.
const NormalisedCase normalisedCases[] {
    { "NaN", nan, Becomes::before },
    { "PlusInf", inf, Becomes::maximum },
    { "MinusInf", -inf, Becomes::minimum },
    { "AboveOne", 1.5f, Becomes::maximum },
    { "BelowZero", -0.5f, Becomes::minimum },
};

TEST (BadNormalisedValue, LeavesEveryParameterLegal)
{
    for (const auto& range : ranges)
        for (const auto& c : normalisedCases)
        {
            SCOPED_TRACE (std::string (range.id) + " " + c.name);
            VexalProcessor processor;
            processor.prepareToPlay (48000.0, 512);
            setPlain (processor, range.id, range.before);

            // As the VST3 and LV2 wrappers pass on a host's value.
            processor.parameters.getParameter (range.id)->setValueNotifyingHost (c.value);

            expectParameterHolds (processor, range, expectedPlain (range, c.becomes));
            expectEngineSound (processor);
        }
}

// The host is told the value a NaN left in place, from the message thread.
TEST (BadNormalisedValue, NaNIsAnsweredWithTheValueKept)
{
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } recorder;

    VexalProcessor processor;
    auto* parameter = processor.parameters.getParameter ("xo_freqSplit1");
    setPlain (processor, "xo_freqSplit1", 320.0f);
    parameter->addListener (&recorder);
    parameter->setValueNotifyingHost (nan);
    kestrova::test::runMessageLoopFor (100);
    parameter->removeListener (&recorder);

    ASSERT_FALSE (recorder.values.empty());
    EXPECT_EQ (recorder.values.back(), parameter->convertTo0to1 (320.0f));
}

// A wrapper may ignore what the plug-in reports while it is inside the host's call that set the
// value, from any thread (JUCE's LV2 wrapper does). The answer to a NaN that came on the audio
// thread must come after that call, which the next audio callback always does, bypassed or not.
TEST (BadNormalisedValue, NaNFromTheAudioThreadIsAnsweredAfterTheHostsCall)
{
    struct Wrapper : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
        {
            if (! insideHostCall)
                heard.push_back (value);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::atomic<bool> insideHostCall { false };
        std::vector<float> heard; // only the message thread adds to it once the call is over
    };

    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processing");
        Wrapper wrapper;
        VexalProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        auto* parameter = processor.parameters.getParameter ("xo_freqSplit1");
        setPlain (processor, "xo_freqSplit1", 320.0f);
        processor.addListener (&wrapper);

        std::atomic<bool> callOver { false };
        std::thread audioThread ([&]
        {
            wrapper.insideHostCall = true;
            parameter->setValueNotifyingHost (nan);

            // Stays inside the call until the message thread has served whatever was posted so far.
            std::atomic<bool> served { false };
            juce::MessageManager::callAsync ([&served] { served = true; });
            while (! served)
                juce::Thread::sleep (1);

            wrapper.insideHostCall = false;
            callOver = true;
        });

        while (! callOver)
            kestrova::test::runMessageLoopFor (1);
        audioThread.join();

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        kestrova::test::runMessageLoopFor (100);
        processor.removeListener (&wrapper);

        ASSERT_FALSE (wrapper.heard.empty());
        EXPECT_EQ (wrapper.heard.back(), parameter->convertTo0to1 (320.0f));
    }
}

TEST (BadPlainValue, NeverReachesTheEngine)
{
    const struct
    {
        const char* name;
        float value;
        Becomes becomes;
    } cases[] { { "NaN", nan, Becomes::before }, { "PlusInf", inf, Becomes::maximum }, { "MinusInf", -inf, Becomes::minimum },
                { "Huge", 1.0e30f, Becomes::maximum }, { "HugeNegative", -1.0e30f, Becomes::minimum } };

    for (const auto& range : ranges)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (range.id) + " " + c.name);
            VexalProcessor processor;
            processor.prepareToPlay (48000.0, 512);
            setPlain (processor, range.id, range.before);

            processor.parameterChanged (range.id, c.value);

            EXPECT_EQ (cachedValue (processor, range.id), expectedPlain (range, c.becomes));
            expectEngineSound (processor);
        }
}

struct StateCase
{
    const char* name;
    juce::var value;
    Becomes becomes;
};

juce::MemoryBlock stateWithValue (const char* id, const juce::var& value)
{
    juce::ValueTree tree ("Kestrova");
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", value, nullptr);
    tree.appendChild (child, nullptr);
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    return block;
}

// A saved value that is not a number means the default, as a missing value does; infinite or
// outside the range, the nearest end. The tree keeps the legal value, so a save writes it.
TEST (BadStateValue, LoadsAsALegalValueAndSavesIt)
{
    const StateCase cases[] {
        { "NaN", std::numeric_limits<double>::quiet_NaN(), Becomes::defaultValue },
        { "PlusInf", std::numeric_limits<double>::infinity(), Becomes::maximum },
        { "MinusInf", -std::numeric_limits<double>::infinity(), Becomes::minimum },
        { "DoubleBeyondFloat", 1.0e300, Becomes::maximum },
        { "Int64Max", std::numeric_limits<juce::int64>::max(), Becomes::maximum },
        { "Int64Min", std::numeric_limits<juce::int64>::min(), Becomes::minimum },
    };

    for (const auto& range : ranges)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (range.id) + " " + c.name);
            VexalProcessor processor;
            processor.prepareToPlay (48000.0, 512);
            setPlain (processor, range.id, range.before);

            const auto state = stateWithValue (range.id, c.value);
            processor.setStateInformation (state.getData(), (int) state.getSize());

            const float legal = expectedPlain (range, c.becomes);
            expectParameterHolds (processor, range, legal);
            expectEngineSound (processor);

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto child = juce::ValueTree::readFromData (saved.getData(), saved.getSize())
                                   .getChildWithProperty ("id", range.id);
            EXPECT_EQ ((double) child.getProperty ("value"), (double) legal);
        }
}
} // namespace
