// What a host may hand the built VST3 bundle that it must survive: NaN and infinite audio
// samples, and NaN, infinite or out-of-range normalised parameter values sent to the edit
// controller and inside process, the way JUCE's VST3 hosting sends them.

#include "BuiltPlugin.h"
#include "../support/MessageLoop.h"

#include <cmath>
#include <limits>
#include <thread>

namespace kestrova
{
namespace
{
constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Routing
{
    const char* name;
    int inputs, outputs;
};

const Routing routings[] { { "mono to mono", 1, 1 }, { "stereo to stereo", 2, 2 }, { "mono to stereo", 1, 2 }, { "stereo to mono", 2, 1 } };

std::unique_ptr<juce::AudioPluginInstance> loadWithLayout (const Routing& routing)
{
    auto instance = loadBuiltPlugin();
    if (instance == nullptr)
        return nullptr;

    const auto set = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (routing.inputs));
    layout.outputBuses.add (set (routing.outputs));
    EXPECT_TRUE (instance->setBusesLayout (layout)) << routing.name;

    // Strong settings, so that every band's gain moves: all amounts at 16 dB, sensitivity 9.
    for (int index : { 0, 2, 4 })
        instance->getParameters()[index]->setValue (1.0f);
    instance->getParameters()[5]->setValue (9.0f / 11.0f);
    return instance;
}

constexpr int streamLength = 1536;
constexpr int badBlockStart = 512;

// Decaying bursts with a different tone in each channel.
juce::AudioBuffer<float> burstMaterial()
{
    juce::AudioBuffer<float> buffer (2, streamLength);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < streamLength; ++i)
            buffer.setSample (ch, i, 0.6f * std::exp (-0.005f * (float) (i % 400)) * std::sin (0.03f * (float) (i * (ch + 1))));
    return buffer;
}

// Prepares the instance afresh (which resets the engine) and runs the stream through it in blocks.
juce::AudioBuffer<float> run (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input, int channels, int blockSize)
{
    instance.prepareToPlay (testSampleRate, blockSize);
    juce::AudioBuffer<float> stream (channels, streamLength);
    for (int ch = 0; ch < channels; ++ch)
        stream.copyFrom (ch, 0, input, ch, 0, streamLength);

    juce::MidiBuffer midi;
    for (int start = 0; start < streamLength; start += blockSize)
    {
        juce::AudioBuffer<float> block (stream.getArrayOfWritePointers(), channels, start, blockSize);
        instance.processBlock (block, midi);
    }
    instance.releaseResources();
    return stream;
}

// A NaN or infinite sample in any input channel, at the first, a middle or the last frame of a
// block, is processed as 0: the output is finite and equals, bit for bit, that of the cleaned
// input, at that frame and every frame after it.
TEST (HostedNonFiniteAudio, IsReadAsSilenceInEveryRouting)
{
    const struct
    {
        const char* name;
        float value;
    } badValues[] { { "NaN", quietNaN }, { "+Inf", infinity }, { "-Inf", -infinity } };

    for (const auto& routing : routings)
    {
        auto instance = loadWithLayout (routing);
        ASSERT_NE (instance, nullptr);
        const int channels = std::max (routing.inputs, routing.outputs);

        for (const int blockSize : { 1, 512 })
            for (const int offset : { 0, blockSize / 2, blockSize - 1 })
                for (const auto& bad : badValues)
                    for (int channel = 0; channel < routing.inputs; ++channel)
                    {
                        if (blockSize == 1 && offset != 0)
                            continue; // one frame: one position

                        const int frame = badBlockStart + offset;
                        SCOPED_TRACE (juce::String (routing.name) + ", block " + juce::String (blockSize) + ", frame "
                                      + juce::String (frame) + ", " + bad.name + " in channel " + juce::String (channel));

                        auto clean = burstMaterial();
                        clean.setSample (channel, frame, 0.0f);
                        auto dirty = clean;
                        dirty.setSample (channel, frame, bad.value);

                        const auto expected = run (*instance, clean, channels, blockSize);
                        const auto actual = run (*instance, dirty, channels, blockSize);

                        for (int ch = 0; ch < routing.outputs; ++ch)
                            for (int i = 0; i < streamLength; ++i)
                            {
                                ASSERT_TRUE (std::isfinite (actual.getSample (ch, i))) << "channel " << ch << ", frame " << i;
                                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", frame " << i;
                            }
                    }
    }
}

struct ParameterRange
{
    float minimum, maximum, before; // `before`: a legal value set first
};

// In the order hosts see the parameters.
const ParameterRange parameterRanges[] {
    { 0.0f, 16.0f, 7.0f }, { 30.0f, 500.0f, 320.0f }, { 0.0f, 16.0f, 9.0f },
    { 1000.0f, 5000.0f, 4250.0f }, { 0.0f, 16.0f, 11.0f }, { 0.0f, 11.0f, 8.0f },
};

const char* const ids[] { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn", "xo_freqSplit2", "12t_companddBIn", "13floor" };

// The processor's tree inside the component state of a host's blob: after the wrapper's 16-byte
// "VstW" header and its 160-byte bank header.
juce::ValueTree processorTreeIn (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    constexpr size_t chunkStart = 16 + 160;
    if (component.getSize() <= chunkStart)
        return {};
    return juce::ValueTree::readFromData (component.begin() + chunkStart, component.getSize() - chunkStart);
}

float savedValue (juce::AudioPluginInstance& instance, int index)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return processorTreeIn (state).getChildWithProperty ("id", ids[index]).getProperty ("value", quietNaN);
}

bool processesToFiniteOutput (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, testBlockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < testBlockSize; ++i)
            buffer.setSample (ch, i, (i % 64 == 0 ? 0.9f : 0.1f) * std::sin (0.05f * (float) (i + ch)));
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < testBlockSize; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

enum class Path { editController, process };

// Each parameter with each bad value, sent on one path: NaN leaves the value as it was and the
// plug-in tells the host so; infinite and out-of-range values go to the nearest end of the range.
void sendBadValues (Path path)
{
    const struct
    {
        const char* name;
        float value;
    } badValues[] { { "NaN", quietNaN }, { "+Inf", infinity }, { "-Inf", -infinity }, { "1.5", 1.5f }, { "-0.5", -0.5f } };

    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    instance->enableAllBuses();
    instance->prepareToPlay (testSampleRate, testBlockSize);
    auto& parameters = instance->getParameters();

    for (int index = 0; index < 6; ++index)
        for (const auto& bad : badValues)
        {
            SCOPED_TRACE (juce::String (ids[index]) + " " + bad.name);
            const auto& range = parameterRanges[index];
            const float before = (range.before - range.minimum) / (range.maximum - range.minimum);
            parameters[index]->setValue (before);
            ASSERT_TRUE (processesToFiniteOutput (*instance));
            ASSERT_EQ (savedValue (*instance, index), range.before);

            if (path == Path::editController)
            {
                // On the message thread the host sets the controller's value at once; the next
                // process carries it too, but the value is checked before that.
                parameters[index]->setValue (bad.value);
            }
            else
            {
                // Off the message thread the host holds the value for the controller and sends
                // it with the next process call.
                std::thread audio ([&] {
                    parameters[index]->setValue (bad.value);
                    processesToFiniteOutput (*instance);
                });
                audio.join();
            }

            const float expected = std::isnan (bad.value) ? range.before : bad.value > 0.5f ? range.maximum : range.minimum;
            EXPECT_EQ (savedValue (*instance, index), expected);
            EXPECT_TRUE (processesToFiniteOutput (*instance));
            EXPECT_EQ (savedValue (*instance, index), expected);

            if (std::isnan (bad.value))
            {
                // The host hears the kept value from the plug-in's message thread.
                for (int wait = 0; wait < 200 && ! (parameters[index]->getValue() == before); ++wait)
                    test::runMessageLoopFor (10);
                EXPECT_EQ (parameters[index]->getValue(), before);
            }
        }

    instance->releaseResources();
}

TEST (HostedBadParameterValue, FromTheEditControllerIsLimited)
{
    sendBadValues (Path::editController);
}

TEST (HostedBadParameterValue, InsideProcessIsLimited)
{
    sendBadValues (Path::process);
}

} // namespace
} // namespace kestrova
