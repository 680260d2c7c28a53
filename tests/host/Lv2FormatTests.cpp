// The built LV2 bundle as an LV2 host loads it (JUCE's LV2 hosting, through lilv), against the
// built VST3 bundle: both wrap the same processor, so the same settings and input must give the
// same parameters and the same output.

#include "../support/BuildPaths.h"
#include "BuiltPlugin.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "../support/MessageLoop.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace kestrova
{
namespace
{
constexpr auto lv2Uri = "https://kestrova.audio/plugins/kestrova";

struct Setting
{
    juce::String name;
    float minimum, maximum, value;
};

// A value other than the default for every parameter, each on its parameter's step.
const Setting lv2Settings[] {
    { "Bass Dynamics", 0.0f, 16.0f, 12.0f },
    { "Crossover", 30.0f, 500.0f, 140.0f },
    { "Mids Dynamics", 0.0f, 16.0f, 6.0f },
    { "Treble Dynamics", 0.0f, 16.0f, 16.0f },
    { "Sensitivity", 0.0f, 11.0f, 8.0f },
};

// A plug-in class as some installed bundles declare one in their manifest (x42's MIDI filters
// declare lv2:MIDIPlugin so).
juce::String classDeclaringManifest (int index)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<https://kestrova.audio/tests/classes#Class" + juce::String (index) + ">\n"
           "    a rdfs:Class ;\n"
           "    rdfs:label \"Test class " + juce::String (index) + "\" ;\n"
           "    rdfs:subClassOf lv2:Plugin .\n";
}

// JUCE's LV2 format reads ~/.lv2 and the system's LV2 folders once, when it is made, and lilv keeps
// the first bundle it finds for a URI. With HOME at a folder of the test's own whose .lv2 links the
// built bundle, the built bundle is the one loaded, whatever the machine has installed. Searching
// further folders afterwards would read every installed manifest a second time, and JUCE's bundled
// lilv leaks each plug-in class that it reads again.
class PrivateLv2Home
{
public:
    explicit PrivateLv2Home (int classDeclaringBundles)
    {
        const auto lv2Folder = home.getChildFile (".lv2");
        lv2Folder.createDirectory();
        juce::File (kestrova::build::lv2Bundle).createSymbolicLink (lv2Folder.getChildFile ("Kestrova.lv2"), true);

        for (int i = 0; i < classDeclaringBundles; ++i)
        {
            const auto bundle = lv2Folder.getChildFile ("classes" + juce::String (i) + ".lv2");
            bundle.createDirectory();
            bundle.getChildFile ("manifest.ttl").replaceWithText (classDeclaringManifest (i));
        }
    }

    ~PrivateLv2Home() { home.deleteRecursively(); }

    std::unique_ptr<juce::LV2PluginFormat> makeFormat() const
    {
        const juce::String userHome (std::getenv ("HOME"));
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        auto format = std::make_unique<juce::LV2PluginFormat>();
        ::setenv ("HOME", userHome.toRawUTF8(), 1);
        return format;
    }

private:
    juce::File home = [] { auto folder = juce::File::createTempFile ("home"); folder.createDirectory(); return folder; }();

    JUCE_DECLARE_NON_COPYABLE (PrivateLv2Home)
};

// The bundle this build made, loaded as an LV2 host loads it, optionally beside bundles that
// declare plug-in classes.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltLv2 (juce::String& error, int classDeclaringBundles = 0)
{
    // An instance refers to its format's lilv world and to the bundle's path in the private home,
    // which must both outlive it.
    struct Loader
    {
        explicit Loader (int bundles) : home (bundles), format (home.makeFormat()) {}
        PrivateLv2Home home;
        std::unique_ptr<juce::LV2PluginFormat> format;
    };
    static std::vector<std::unique_ptr<Loader>> loaders;
    const auto& loader = loaders.emplace_back (std::make_unique<Loader> (classDeclaringBundles));

    return loadPlugin (*loader->format, lv2Uri, testSampleRate, testBlockSize, error);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name, int occurrence = 0)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name && occurrence-- == 0)
            return parameter;

    return nullptr;
}

class Lv2FormatTest : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        lv2 = loadBuiltLv2 (error);
        ASSERT_NE (lv2, nullptr) << error;
        ASSERT_NE (vst3, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> vst3 = loadBuiltPlugin();
    std::unique_ptr<juce::AudioPluginInstance> lv2;
};

TEST_F (Lv2FormatTest, DescribesThePlugInAsTheVst3Does)
{
    const auto description = lv2->getPluginDescription();
    EXPECT_EQ (description.name, "Kestrova");
    EXPECT_EQ (description.manufacturerName, "Kestrova Audio");
    EXPECT_EQ (description.fileOrIdentifier, lv2Uri);
    EXPECT_EQ (lv2->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (lv2->getMainBusNumOutputChannels(), 2);

    // lilv lists the parameters by URI, not in the processor's order, and the LV2 host shows plain
    // numbers without units: compare the sets of names and normalised defaults.
    const auto namesAndDefaults = [] (juce::AudioPluginInstance& instance)
    {
        juce::StringArray result;

        for (auto* parameter : instance.getParameters())
            if (parameter != instance.getBypassParameter())
                result.add (parameter->getName (100) + " " + juce::String (parameter->getDefaultValue(), 6));

        result.sort (false);
        return result.joinIntoString (", ");
    };

    EXPECT_EQ (namesAndDefaults (*lv2), namesAndDefaults (*vst3));
}

TEST_F (Lv2FormatTest, ProcessesExactlyAsTheVst3)
{
    constexpr int blocks = 200;
    juce::AudioBuffer<float> vst3Block (2, testBlockSize), lv2Block (2, testBlockSize);
    juce::MidiBuffer midi;

    for (auto* instance : { vst3.get(), lv2.get() })
    {
        instance->enableAllBuses();
        instance->prepareToPlay (testSampleRate, testBlockSize);

        for (const auto& setting : lv2Settings)
        {
            auto* parameter = parameterNamed (*instance, setting.name);
            ASSERT_NE (parameter, nullptr) << setting.name;
            parameter->setValue ((setting.value - setting.minimum) / (setting.maximum - setting.minimum));
        }

        // The second crossover shares its name with the first.
        auto* highCrossover = parameterNamed (*instance, "Crossover", 1);
        ASSERT_NE (highCrossover, nullptr);
        highCrossover->setValue ((4000.0f - 1000.0f) / 4000.0f);
    }

    juce::AudioBuffer<float> input (2, testBlockSize);
    double changeFromInput = 0.0;
    int64_t sample = 0;

    for (int block = 0; block < blocks; ++block)
    {
        // Decaying bursts every 4800 samples with a different tone on each side.
        for (int i = 0; i < testBlockSize; ++i, ++sample)
            for (int channel = 0; channel < 2; ++channel)
                vst3Block.setSample (channel, i, 0.5f * std::exp (-0.002f * static_cast<float> (sample % 4800))
                                                     * std::sin ((0.03f + 0.04f * static_cast<float> (channel)) * static_cast<float> (sample)));

        input.makeCopyOf (vst3Block);
        lv2Block.makeCopyOf (vst3Block);

        vst3->processBlock (vst3Block, midi);
        lv2->processBlock (lv2Block, midi);

        // The same processor code on the same samples: every sample is bit-identical.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < testBlockSize; ++i)
                ASSERT_EQ (lv2Block.getSample (channel, i), vst3Block.getSample (channel, i))
                    << "block " << block << ", channel " << channel << ", sample " << i;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < testBlockSize; ++i)
                changeFromInput += std::abs (vst3Block.getSample (channel, i) - input.getSample (channel, i));
    }

    // The settings took effect: the attacks were lifted.
    EXPECT_GT (changeFromInput, 1.0);

    for (auto* instance : { vst3.get(), lv2.get() })
        instance->releaseResources();
}

// The values a hosted LV2 sent to the host: JUCE's LV2 hosting tells a parameter's listeners of
// the patch:Set messages the plug-in writes, and of nothing the host itself sets.
class ReportedValues : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ReportedValues (juce::AudioPluginInstance& instanceToWatch) : instance (instanceToWatch)
    {
        for (auto* parameter : instance.getParameters())
            parameter->addListener (this);
    }

    ~ReportedValues() override
    {
        for (auto* parameter : instance.getParameters())
            parameter->removeListener (this);
    }

    // Index and normalised value of every parameter reported, the bypass (a control port) aside.
    std::map<int, float> values;

private:
    void parameterValueChanged (int index, float value) override
    {
        if (instance.getParameters()[index] != instance.getBypassParameter())
            values[index] = value;
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioPluginInstance& instance;
};

void runOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, testBlockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

// JUCE's LV2 wrapper sends the host a parameter's value only when the parameter changes, so by
// itself it never tells the host a value that a new instance, a restored state or a program leaves
// as it was. Each of these must end with a patch:Set for every parameter in the next block. The
// restored state differs from the defaults in one parameter only.
TEST_F (Lv2FormatTest, TellsTheHostEveryValueAfterCreationRestoreAndProgramChange)
{
    auto* bassDynamics = parameterNamed (*lv2, "Bass Dynamics");
    ASSERT_NE (bassDynamics, nullptr);
    lv2->prepareToPlay (testSampleRate, testBlockSize);
    bassDynamics->setValue (12.0f / 16.0f);
    runOneBlock (*lv2);
    juce::MemoryBlock savedState;
    lv2->getStateInformation (savedState);

    juce::String error;
    const auto instance = loadBuiltLv2 (error);
    ASSERT_NE (instance, nullptr) << error;

    // The host lists the plug-in's one program (unnamed) and the bundle's factory presets.
    ASSERT_EQ (instance->getNumPrograms(), 1 + static_cast<int> (kestrova::factoryPresets.size()));
    int ownProgram = -1, drumBus = -1;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        ownProgram = instance->getProgramName (i).isEmpty() ? i : ownProgram;
        drumBus = instance->getProgramName (i) == "Drum Bus" ? i : drumBus;
    }
    ASSERT_GE (ownProgram, 0);
    ASSERT_GE (drumBus, 0);

    // Normalised values of the six parameters in layout order, from their plain values.
    const auto normalised = [] (const std::array<float, 6>& plain)
    {
        constexpr std::array<std::pair<float, float>, 6> ranges { { { 0.0f, 16.0f }, { 30.0f, 500.0f }, { 0.0f, 16.0f },
                                                                    { 1000.0f, 5000.0f }, { 0.0f, 16.0f }, { 0.0f, 11.0f } } };
        std::array<float, 6> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (plain[i] - ranges[i].first) / (ranges[i].second - ranges[i].first);
        return values;
    };

    // The host knows each parameter by its LV2 property, named after the parameter's ID with a
    // leading digit made an underscore, and lists them in the properties' order.
    const auto layoutIndexOf = [] (juce::AudioProcessorParameter& parameter)
    {
        const auto property = dynamic_cast<juce::HostedAudioProcessorParameter&> (parameter).getParameterID();
        for (size_t i = 0; i < kestrova::parameterIds::all.size(); ++i)
        {
            const juce::String id (kestrova::parameterIds::all[i]);
            const auto symbol = juce::CharacterFunctions::isDigit (id[0]) ? "_" + id.substring (1) : id;
            if (property.endsWith (":" + symbol))
                return static_cast<int> (i);
        }
        return -1;
    };

    const auto expectEveryValueReported = [&instance, &layoutIndexOf] (const char* step, const std::array<float, 6>& expected)
    {
        SCOPED_TRACE (step);
        const ReportedValues reported (*instance);
        runOneBlock (*instance);

        for (auto* parameter : instance->getParameters())
        {
            if (parameter == instance->getBypassParameter())
                continue;

            // The host normalises the whole-numbered plain value that the plug-in reports; the
            // float steps of that division leave it within 1e-6, far below one step (1/470).
            const auto index = layoutIndexOf (*parameter);
            const auto name = parameter->getName (100);
            ASSERT_GE (index, 0) << name;
            ASSERT_EQ (reported.values.count (parameter->getParameterIndex()), 1u) << name;
            EXPECT_NEAR (reported.values.at (parameter->getParameterIndex()), expected[(size_t) index], 1.0e-6f) << name;
            EXPECT_NEAR (parameter->getValue(), expected[(size_t) index], 1.0e-6f) << name;
        }
    };

    const std::array<float, 6> defaults { 0.0f, 200.0f, 0.0f, 3000.0f, 0.0f, 5.0f };
    auto restored = defaults;
    restored[0] = 12.0f;
    const auto& preset = *kestrova::findFactoryPreset ("Drum Bus");
    const std::array<float, 6> drumBusValues { preset.bassAmount, preset.lowCrossover, preset.midAmount,
                                               preset.highCrossover, preset.trebleAmount, preset.sensitivity };

    instance->prepareToPlay (testSampleRate, testBlockSize);
    expectEveryValueReported ("created", normalised (defaults));

    instance->setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
    expectEveryValueReported ("state restored", normalised (restored));

    // Its own program changes nothing; a factory preset brings its six values.
    instance->setCurrentProgram (ownProgram);
    expectEveryValueReported ("program loaded", normalised (restored));

    instance->setCurrentProgram (drumBus);
    expectEveryValueReported ("factory preset loaded", normalised (drumBusValues));

    instance->releaseResources();
    lv2->releaseResources();
}

// Bad values sent as LV2 patch messages. JUCE's LV2 hosting limits infinite and out-of-range
// normalised values to the range itself; a NaN reaches the plug-in, which keeps its value and
// sends that value back, so that the host's copy is mended too. The output stays finite.
TEST_F (Lv2FormatTest, BadParameterValuesStayLegal)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    lv2->enableAllBuses();
    lv2->prepareToPlay (testSampleRate, testBlockSize);
    juce::AudioBuffer<float> buffer (2, testBlockSize);
    juce::MidiBuffer midi;

    const auto processIsFinite = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < testBlockSize; ++i)
                buffer.setSample (ch, i, (i % 64 == 0 ? 0.9f : 0.1f) * std::sin (0.05f * (float) (i + ch)));
        lv2->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < testBlockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    };

    for (auto* parameter : lv2->getParameters())
    {
        if (parameter == lv2->getBypassParameter())
            continue;

        for (const float bad : { nan, inf, -inf, 1.5f, -0.5f })
        {
            SCOPED_TRACE (parameter->getName (100) + " " + juce::String (bad));
            parameter->setValue (1.0f);
            ASSERT_TRUE (processIsFinite());

            parameter->setValue (bad);
            const float expected = std::isnan (bad) ? 1.0f : bad > 0.5f ? 1.0f : 0.0f;
            EXPECT_TRUE (processIsFinite());

            // The plug-in mends a NaN from its own message thread; a sanitizer build can take seconds.
            for (int wait = 0; wait < 1000 && ! (parameter->getValue() == expected); ++wait)
            {
                test::runMessageLoopFor (10);
                EXPECT_TRUE (processIsFinite());
            }
            EXPECT_EQ (parameter->getValue(), expected);
        }
    }

    lv2->releaseResources();
}

// Many machines have bundles installed that declare plug-in classes in their manifests, as x42's
// do. The built bundle loads and runs beside them, and loading them leaves nothing behind, which
// the LeakSanitizer build checks when the process ends.
TEST (Lv2FormatLoading, LoadsBesideBundlesThatDeclarePluginClasses)
{
    juce::String error;
    const auto instance = loadBuiltLv2 (error, 3);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "Kestrova");

    instance->prepareToPlay (testSampleRate, testBlockSize);
    runOneBlock (*instance);
    instance->releaseResources();
}

} // namespace
} // namespace kestrova
