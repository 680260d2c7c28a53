/*
 * Prepares plug-ins for timing and times them on one shared input. loadForTiming creates an
 * instance together with its format, applyKestrovaBenchmarkSettings sets parameters by name, and
 * nanosecondsPerFrame feeds blocks of timingInput and clocks only the processBlock calls. The
 * input is built once and reused, so every plug-in sees the same audio.
 */
#include "PluginTiming.h"

#include "DemoClip.h"
#include "PluginLoading.h"

#include <algorithm>
#include <chrono>

namespace kestrova
{
namespace
{
constexpr double sampleRate = 48000.0;

// Maps `plain` linearly into 0..1 and sets the `occurrence`-th parameter with that name; the
// post-decrement lets only that match through. For example Bass Dynamics 10 in 0..16 becomes
// 0.625. A name that matches nothing changes nothing.
void setPlain (juce::AudioPluginInstance& instance, const juce::String& name, int occurrence, float plain,
               float minimum, float maximum)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name && occurrence-- == 0)
            parameter->setValueNotifyingHost ((plain - minimum) / (maximum - minimum));
}
} // namespace

const juce::AudioBuffer<float>& timingInput()
{
    // A function-local static, built on the first call and shared by every later one.
    static const auto clip = makeDemoClip (sampleRate);
    return clip;
}

TimedPlugin loadForTiming (const juce::String& formatName, const juce::String& fileOrUri,
                           const juce::String& lv2Folder, int blockSize, juce::String& error)
{
    TimedPlugin plugin;

    // Any format name other than VST3 is treated as LV2.
    if (formatName == "VST3")
    {
        plugin.format = std::make_unique<juce::VST3PluginFormat>();
    }
    else
    {
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        if (lv2Folder.isNotEmpty())
            lv2->searchPathsForPlugins (juce::FileSearchPath (lv2Folder), false, false);
        plugin.format = std::move (lv2);
    }

    plugin.instance = loadPlugin (*plugin.format, fileOrUri, sampleRate, blockSize, error);
    if (plugin.instance == nullptr)
        return plugin;

    // Stereo in and out where the plug-in allows it; side-chain inputs, if any, stay silent.
    auto layout = plugin.instance->getBusesLayout();
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    // Only the main buses were changed; the result of this call is not checked.
    plugin.instance->setBusesLayout (layout);

    plugin.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.instance->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

void applyKestrovaBenchmarkSettings (juce::AudioPluginInstance& instance)
{
    setPlain (instance, "Bass Dynamics", 0, 10.0f, 0.0f, 16.0f);
    setPlain (instance, "Mids Dynamics", 0, 8.0f, 0.0f, 16.0f);
    setPlain (instance, "Treble Dynamics", 0, 12.0f, 0.0f, 16.0f);
    setPlain (instance, "Sensitivity", 0, 7.0f, 0.0f, 11.0f);
}

double nanosecondsPerFrame (juce::AudioPluginInstance& instance, int blockSize, double seconds, int rounds)
{
    // At least two channels, so the stereo copy below always has room; further channels, such as a
    // side chain, are cleared each block and stay silent.
    const int channels = std::max ({ 2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels() });
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto& input = timingInput();
    const int inputLength = input.getNumSamples();
    int position = 0;

    // Wraps at the end of the input: a block starting 100 samples before the end takes those 100
    // and continues from the start.
    const auto fillNextBlock = [&]
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < blockSize; ++i)
                samples[i] = input.getSample (ch, (position + i) % inputLength);
        }
        position = (position + blockSize) % inputLength;
    };

    // 48000 / 512 rounds down to 93 blocks, which is 47616 frames, just under a second.
    for (int warmUp = 0; warmUp < (int) sampleRate / blockSize; ++warmUp)
    {
        fillNextBlock();
        instance.processBlock (buffer, midi);
    }

    using Clock = std::chrono::steady_clock;
    double best = 0.0;

    for (int round = 0; round < rounds; ++round)
    {
        // The input is generated outside the timed part of each block.
        std::chrono::nanoseconds spent {};
        std::int64_t frames = 0;
        const auto roundEnd = Clock::now() + std::chrono::duration<double> (seconds);

        while (Clock::now() < roundEnd)
        {
            fillNextBlock();
            const auto start = Clock::now();
            instance.processBlock (buffer, midi);
            spent += Clock::now() - start;
            frames += blockSize;
        }

        const double perFrame = (double) spent.count() / (double) frames;
        // Keeps the fastest round; with `rounds` at zero the result stays 0.
        best = round == 0 ? perFrame : std::min (best, perFrame);
    }

    return best;
}

} // namespace kestrova
