// What a host sees of an instance through the VST3 wrapper: the plug-in's description, its
// parameters (our six in layout order, then the wrapper's own "Bypass") and its bus layouts.

#include "../support/BuildPaths.h"
#include "BuiltPlugin.h"

namespace kestrova
{
namespace
{
struct ExpectedParameter
{
    juce::String name, label;
    float minimum, maximum, defaultValue;
    juce::String defaultText, minimumText, maximumText;
    bool discrete;
};

const ExpectedParameter expectedParameters[] {
    { "Bass Dynamics", "Bass Dynamics", 0.0f, 16.0f, 0.0f, "0 dB", "0 dB", "16 dB", false },
    { "Crossover", "Crossover", 30.0f, 500.0f, 200.0f, "200 Hz", "30 Hz", "500 Hz", false },
    { "Mids Dynamics", "Mids Dynamics", 0.0f, 16.0f, 0.0f, "0 dB", "0 dB", "16 dB", false },
    { "Crossover", "Crossover", 1000.0f, 5000.0f, 3000.0f, "3000 Hz", "1000 Hz", "5000 Hz", false },
    { "Treble Dynamics", "Treble Dynamics", 0.0f, 16.0f, 0.0f, "0 dB", "0 dB", "16 dB", false },
    { "Sensitivity", "Sensitivity", 0.0f, 11.0f, 5.0f, "5", "0", "11", false },
    { "Bypass", "", 0.0f, 1.0f, 0.0f, "Off", "Off", "On", true },
};

TEST (WrapperIdentity, JuceFindsOnePluginInTheBundle)
{
    juce::VST3PluginFormat format;
    const auto types = findPluginTypes (format, kestrova::build::vst3Bundle);

    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Kestrova");
    EXPECT_EQ (types[0]->manufacturerName, "Kestrova Audio");
    EXPECT_EQ (types[0]->category, "Fx|Dynamics");
    EXPECT_EQ (types[0]->version, KESTROVA_PROJECT_VERSION);
    EXPECT_FALSE (types[0]->isInstrument);
}

TEST (WrapperIdentity, SevenParametersWithNamesDefaultsAndTexts)
{
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (expectedParameters)));
    EXPECT_EQ (instance->getBypassParameter(), parameters.getLast());

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        const auto* parameter = parameters[index];
        SCOPED_TRACE (index);

        // Normalised values travel as 32-bit floats and back; a few ulps cover the round trip.
        const auto normalisedDefault = (expected.defaultValue - expected.minimum) / (expected.maximum - expected.minimum);
        EXPECT_NEAR (parameter->getDefaultValue(), normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), normalisedDefault, 1.0e-6f);

        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getText (0.0f, 100), expected.minimumText);
        EXPECT_EQ (parameter->getText (1.0f, 100), expected.maximumText);
        EXPECT_EQ (parameter->isDiscrete(), expected.discrete);
        EXPECT_TRUE (parameter->isAutomatable());
    }
}

// The IDs that hosts store with automation and parameter values in their projects: JUCE's
// String::hashCode of our parameter ID (h = 31 h + c over its characters, 32 bits) with the top
// bit cleared, and 'byps' for the wrapper's own bypass.
TEST (WrapperIdentity, HostsSeeFixedParameterIds)
{
    const juce::String expectedIds[] { "372981359", "696428343", "934956953", "696428344", "523060927", "2095620906",
                                       juce::String (0x62797073u) };

    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (expectedIds)));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameters[index]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), expectedIds[index]) << index;
    }
}

// A disabled bus is not a layout in VST3 terms: the host deactivates the bus and keeps its last
// arrangement, so only the channel sets are asked here.
TEST (WrapperIdentity, AcceptsMonoOrStereoOnEachSide)
{
    using Set = juce::AudioChannelSet;

    const struct
    {
        const char* name;
        Set input, output;
        bool accepted;
    } layouts[] {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), true },
        { "stereo to mono", Set::stereo(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "5.1 to stereo", Set::create5point1(), Set::stereo(), false },
        { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
        { "LCR to stereo", Set::createLCR(), Set::stereo(), false },
        { "three discrete channels to stereo", Set::discreteChannels (3), Set::stereo(), false },
    };

    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");

    for (const auto& layout : layouts)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.input);
        buses.outputBuses.add (layout.output);
        EXPECT_EQ (instance->checkBusesLayoutSupported (buses), layout.accepted) << layout.name;
    }
}

} // namespace
} // namespace kestrova
