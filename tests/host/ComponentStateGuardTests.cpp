// Component states restored through the VST3 interface as a DAW restores them (IComponent::
// setState, then the edit controller's setComponentState), damaged in the layers around the
// processor's tree that JUCE's wrapper reads, and intact in every form the wrapper reads.

#include "../support/BuildPaths.h"
#include "BuiltPlugin.h"
#include "Vst3Module.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

namespace kestrova
{
namespace
{
using Bytes = std::vector<uint8_t>;

// A blob of JUCE's VST3 hosting around a component state, and the component state in one.
juce::MemoryBlock hostBlob (const Bytes& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (componentState.data(), componentState.size()).toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

Bytes componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock blob;
    instance.getStateInformation (blob);
    juce::MemoryBlock bytes;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize())))
        if (const auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());

    return { bytes.begin(), bytes.end() };
}

void restore (juce::AudioPluginInstance& instance, const Bytes& componentState)
{
    const auto blob = hostBlob (componentState);
    instance.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

void runBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, testBlockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

// Every parameter at one end of its range (so that no value moves to a step) and the bypass on
// or off, passed to the processor.
void setAll (juce::AudioPluginInstance& instance, bool atMaximum, bool bypassed)
{
    for (auto* parameter : instance.getParameters())
        parameter->setValue (atMaximum ? 1.0f : 0.0f);

    instance.getBypassParameter()->setValue (bypassed ? 1.0f : 0.0f);
    runBlock (instance);
}

std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// The parts of a state as JUCE 7.0.5's wrapper writes it: a 16-byte "VstW" header and a 160-byte
// bank header, then the chunk: the processor's tree, an 8-byte zero, the wrapper's private tree,
// its size (64-bit little-endian) and "JUCEPrivateData".
struct StateParts
{
    Bytes headers, tree, privateTree;

    static constexpr size_t headersSize = 16 + 160;

    explicit StateParts (const Bytes& state)
        : headers (state.begin(), state.begin() + headersSize)
    {
        const auto trailer = state.size() - 23;
        uint64_t privateSize = 0;
        std::memcpy (&privateSize, state.data() + trailer, sizeof (privateSize));
        privateTree.assign (state.begin() + static_cast<long> (trailer - privateSize), state.begin() + static_cast<long> (trailer));
        tree.assign (state.begin() + headersSize, state.begin() + static_cast<long> (trailer - privateSize - 8));
    }

    // The parts joined again, with the chunk size in the bank header and the private data's size
    // set to fit.
    Bytes joined() const
    {
        Bytes chunk (tree);
        chunk.resize (chunk.size() + 8, 0);
        chunk.insert (chunk.end(), privateTree.begin(), privateTree.end());

        for (int i = 0; i < 8; ++i)
            chunk.push_back (static_cast<uint8_t> (static_cast<uint64_t> (privateTree.size()) >> (8 * i)));

        const char identifier[] = "JUCEPrivateData";
        chunk.insert (chunk.end(), identifier, identifier + 15);

        Bytes state (headers);
        writeBigEndian (state, 16 + 156, static_cast<uint32_t> (chunk.size()));
        state.insert (state.end(), chunk.begin(), chunk.end());
        return state;
    }

    static void writeBigEndian (Bytes& bytes, size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + static_cast<size_t> (i)] = static_cast<uint8_t> (value >> (24 - 8 * i));
    }

    static void writeLittleEndian64 (Bytes& bytes, size_t offset, uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes[offset + static_cast<size_t> (i)] = static_cast<uint8_t> (value >> (8 * i));
    }
};

// A compact integer of JUCE's binary format: four bytes of 0x7FFFFFFF.
const Bytes hugeCount { 0x04, 0xFF, 0xFF, 0xFF, 0x7F };

// The private tree as the wrapper writes it: type "JUCEPrivateData", one property ("Bypass", a
// boolean value record: size 1, then the marker), no children.
constexpr size_t privatePropertyCountAt = 16;
constexpr size_t bypassValueAt = privatePropertyCountAt + 2 + 7;

// A value record of binary data with a huge size, in place of the bypass value.
const Bytes hugeBinaryValue { 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x08 };

Bytes replaced (Bytes bytes, size_t at, size_t length, const Bytes& with)
{
    bytes.erase (bytes.begin() + static_cast<long> (at), bytes.begin() + static_cast<long> (at + length));
    bytes.insert (bytes.begin() + static_cast<long> (at), with.begin(), with.end());
    return bytes;
}

// What a damaged state must leave: the state before it, the saved tree with the bypass as it was,
// or the whole saved state.
enum class Outcome { keepsEverything, loadsTreeOnly, loadsEverything };

struct DamagedState
{
    const char* name;
    Bytes (*damage) (const Bytes& saved);
    Outcome outcome;
};

const DamagedState damagedStates[] {
    { "VstWHeaderSizeHuge", [] (const Bytes& s) { auto b = s; StateParts::writeBigEndian (b, 4, 0x7FFFFFF0); return b; }, Outcome::keepsEverything },
    { "VstWHeaderSizeNegative", [] (const Bytes& s) { auto b = s; StateParts::writeBigEndian (b, 4, 0xFFFFFF00); return b; }, Outcome::keepsEverything },
    { "BankChunkSizeNegative", [] (const Bytes& s) { auto b = s; StateParts::writeBigEndian (b, 16 + 156, 0x80000000); return b; }, Outcome::keepsEverything },
    { "BankChunkSizeHuge", [] (const Bytes& s) { auto b = s; StateParts::writeBigEndian (b, 16 + 156, 0x7FFFFFFF); return b; }, Outcome::loadsEverything },
    { "BankByteSizeNegative", [] (const Bytes& s) { auto b = s; StateParts::writeBigEndian (b, 16 + 4, 0xFFFFFFFF); return b; }, Outcome::loadsEverything },
    { "BankHeaderCut", [] (const Bytes& s) { return Bytes (s.begin(), s.begin() + 100); }, Outcome::keepsEverything },
    { "BareBankMagic", [] (const Bytes&) { return Bytes { 'C', 'c', 'n', 'K' }; }, Outcome::keepsEverything },
    { "BareVstWMagic", [] (const Bytes&) { return Bytes { 'V', 's', 't', 'W' }; }, Outcome::keepsEverything },
    { "BareBankAfterVstW", [] (const Bytes& s) { auto b = Bytes (s.begin(), s.begin() + 20); std::copy_n ("CcnK", 4, b.begin() + 16); return b; }, Outcome::keepsEverything },
    { "PrivateDataSizeHuge", [] (const Bytes& s) { auto b = s; StateParts::writeLittleEndian64 (b, b.size() - 23, 0x7FFFFFFFFFFFFFFF); return b; }, Outcome::loadsTreeOnly },
    { "PrivateDataSizeBeyondChunk", [] (const Bytes& s) { auto b = s; StateParts::writeLittleEndian64 (b, b.size() - 23, b.size()); return b; }, Outcome::loadsTreeOnly },
    { "PrivatePropertyCountHuge", [] (const Bytes& s)
      {
          StateParts parts (s);
          parts.privateTree = replaced (parts.privateTree, privatePropertyCountAt, 2, hugeCount);
          return parts.joined();
      }, Outcome::loadsEverything },
    { "PrivateValueSizeHuge", [] (const Bytes& s)
      {
          StateParts parts (s);
          parts.privateTree = replaced (parts.privateTree, bypassValueAt, 3, hugeBinaryValue);
          return parts.joined();
      }, Outcome::loadsTreeOnly },
    { "PrivateChildCountHuge", [] (const Bytes& s)
      {
          StateParts parts (s);
          parts.privateTree = replaced (parts.privateTree, parts.privateTree.size() - 1, 1, hugeCount);
          return parts.joined();
      }, Outcome::loadsEverything },
    { "PresetListOffsetNegative", [] (const Bytes& s)
      {
          Bytes preset { 'V', 'S', 'T', '3' };
          preset.resize (48, 0);
          StateParts::writeLittleEndian64 (preset, 40, 0xFFFFFF00);
          preset.insert (preset.end(), s.begin(), s.end());
          return preset;
      }, Outcome::keepsEverything },
};

class DamagedComponentState : public testing::TestWithParam<DamagedState>
{
};

TEST_P (DamagedComponentState, LeavesAWorkingPluginWithTheStateItCanRead)
{
    const auto saver = loadBuiltPlugin();
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (saver, nullptr);
    ASSERT_NE (instance, nullptr);

    for (auto* plugin : { saver.get(), instance.get() })
    {
        plugin->enableAllBuses();
        plugin->prepareToPlay (testSampleRate, testBlockSize);
    }

    setAll (*saver, true, true);
    const auto saved = componentStateOf (*saver);
    const auto savedValues = valuesOf (*saver);

    setAll (*instance, false, false);
    const auto before = valuesOf (*instance);

    restore (*instance, GetParam().damage (saved));
    runBlock (*instance);
    const auto after = valuesOf (*instance);

    switch (GetParam().outcome)
    {
        case Outcome::keepsEverything:
            EXPECT_EQ (after, before);
            break;
        case Outcome::loadsTreeOnly:
            EXPECT_EQ (std::vector<float> (after.begin(), after.end() - 1), std::vector<float> (savedValues.begin(), savedValues.end() - 1));
            EXPECT_EQ (after.back(), before.back());
            break;
        case Outcome::loadsEverything:
            EXPECT_EQ (after, savedValues);
            break;
    }

    // The instance still saves, and its save loads like any other.
    const auto savedAgain = componentStateOf (*instance);
    restore (*saver, savedAgain);
    EXPECT_EQ (valuesOf (*saver), after);
}

template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (Classes, DamagedComponentState, testing::ValuesIn (damagedStates), caseName<DamagedState>);

// The forms of an intact state that the wrapper reads, made from one save: each loads that save's
// values, and the next save is the original save, byte for byte.
struct IntactForm
{
    const char* name;
    Bytes (*form) (const Bytes& saved);
};

const IntactForm intactForms[] {
    { "AsSaved", [] (const Bytes& s) { return s; } },
    { "BankWithoutVstWHeader", [] (const Bytes& s) { return Bytes (s.begin() + 16, s.end()); } },
    { "ChunkWithoutFraming", [] (const Bytes& s) { return Bytes (s.begin() + StateParts::headersSize, s.end()); } },
    { "TreeWithoutPrivateData", [] (const Bytes& s) { return StateParts (s).tree; } },
    { "PresetFile", [] (const Bytes& s)
      {
          Bytes preset { 'V', 'S', 'T', '3', 1, 0, 0, 0 };
          preset.resize (48, '0');
          preset.insert (preset.end(), s.begin(), s.end());
          const auto listOffset = static_cast<uint32_t> (preset.size());

          for (int i = 0; i < 4; ++i)
              preset[static_cast<size_t> (40 + i)] = static_cast<uint8_t> (listOffset >> (8 * i));

          const uint8_t list[] { 'L', 'i', 's', 't', 1, 0, 0, 0, 'C', 'o', 'm', 'p', 48, 0, 0, 0, 0, 0, 0, 0 };
          preset.insert (preset.end(), std::begin (list), std::end (list));
          preset.resize (preset.size() + 8, 0);
          StateParts::writeLittleEndian64 (preset, preset.size() - 8, s.size());
          return preset;
      } },
};

class IntactComponentState : public testing::TestWithParam<IntactForm>
{
};

TEST_P (IntactComponentState, LoadsAndSavesAgainByteForByte)
{
    const auto saver = loadBuiltPlugin();
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (saver, nullptr);
    ASSERT_NE (instance, nullptr);

    for (auto* plugin : { saver.get(), instance.get() })
    {
        plugin->enableAllBuses();
        plugin->prepareToPlay (testSampleRate, testBlockSize);
    }

    // Bypass off: the forms without the wrapper's private data cannot carry it.
    setAll (*saver, true, false);
    const auto saved = componentStateOf (*saver);

    restore (*instance, GetParam().form (saved));
    runBlock (*instance);

    EXPECT_EQ (valuesOf (*instance), valuesOf (*saver));
    EXPECT_EQ (componentStateOf (*instance), saved);
}

INSTANTIATE_TEST_SUITE_P (Forms, IntactComponentState, testing::ValuesIn (intactForms), caseName<IntactForm>);

// What the factory hands out for the audio module is one COM object towards the host: every
// interface leads back to the same FUnknown and the same IComponent, so that no path reaches an
// IComponent whose setState is not guarded.
TEST (GuardedComponent, EveryInterfaceLeadsBackToOneObject)
{
    using namespace Steinberg;

    const Vst3Module module (kestrova::build::vst3Bundle);
    ASSERT_TRUE (module.isLoaded()) << module.getError();
    auto* getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (module.findExport ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();

    PClassInfo audioModule;
    ASSERT_EQ (factory->getClassInfo (0, &audioModule), kResultOk);
    FUnknown* component = nullptr;
    ASSERT_EQ (factory->createInstance (audioModule.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);

    // The interface's address; the object stays alive through `component`.
    const auto query = [] (FUnknown* from, const TUID iid)
    {
        FUnknown* found = nullptr;

        if (from->queryInterface (iid, reinterpret_cast<void**> (&found)) != kResultOk)
            return static_cast<FUnknown*> (nullptr);

        found->release();
        return found;
    };

    const auto* identity = query (component, FUnknown::iid);

    for (const auto* iid : { &IPluginBase::iid, &Vst::IComponent::iid, &Vst::IAudioProcessor::iid, &Vst::IUnitInfo::iid,
                             &Vst::IConnectionPoint::iid, &Vst::IProcessContextRequirements::iid })
    {
        auto* found = query (component, *iid);
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (query (found, FUnknown::iid), identity);
        EXPECT_EQ (query (found, Vst::IComponent::iid), component);
    }

    component->release();
    factory->release();
}

} // namespace
} // namespace kestrova
