// The .vstpreset reader on its own: it gives back the processor's tree of every factory preset
// file, and refuses, with a reason, whatever is not one of our presets or is damaged, reading
// nothing outside the file.

#include "Vst3PresetFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kestrova
{
namespace
{
// Where the parts of a file lie: the 48-byte header holds the format version at 4, the class ID
// at 8 and the list's offset at 40; the list holds "List", the entry count and 20-byte entries
// (ID, offset, size), the component state's first. The component state starts at 48 with a
// 16-byte "VstW" header and a 160-byte bank header (plug-in ID at 16, chunk size at 156), and its
// chunk, the processor's tree first, follows.
constexpr size_t versionAt = 4, classIdAt = 8, listOffsetAt = 40;
constexpr size_t componentStateAt = 48;
constexpr size_t bankAt = componentStateAt + 16;
constexpr size_t treeAt = bankAt + 160;

size_t listOffsetOf (const juce::MemoryBlock& file)
{
    return static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (file.begin() + listOffsetAt));
}

size_t componentEntryOf (const juce::MemoryBlock& file)
{
    return listOffsetOf (file) + 8;
}

// The component state ends with the wrapper's private data: its size (8 bytes), then
// "JUCEPrivateData".
size_t privateDataSizeOf (const juce::MemoryBlock& file)
{
    const auto componentStateSize = juce::ByteOrder::littleEndianInt64 (file.begin() + componentEntryOf (file) + 12);
    return componentStateAt + static_cast<size_t> (componentStateSize) - 23;
}

juce::MemoryBlock withBytes (juce::MemoryBlock file, size_t at, const void* bytes, size_t size)
{
    file.copyFrom (bytes, static_cast<int> (at), size);
    return file;
}

juce::MemoryBlock withInt32 (juce::MemoryBlock file, size_t at, int32_t value)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (static_cast<uint32_t> (value));
    return withBytes (file, at, &littleEndian, 4);
}

juce::MemoryBlock withInt64 (juce::MemoryBlock file, size_t at, int64_t value)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (static_cast<uint64_t> (value));
    return withBytes (file, at, &littleEndian, 8);
}

// A copy of the file's first bytes, in a block of their size.
juce::MemoryBlock cutTo (const juce::MemoryBlock& file, size_t size)
{
    return { file.getData(), size };
}

struct RefusedFile
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> spoil;
    const char* reason;
};

constexpr auto hugeInt64 = std::numeric_limits<int64_t>::max();

const char* const notAPreset = "it is not a VST3 preset";
const char* const cutShort = "it is cut short";
const char* const damagedList = "its list of contents is damaged";
const char* const notOurSettings = "its settings are damaged or not Kestrova's";

const RefusedFile refusedFiles[] {
    { "Empty", [] (const auto&) { return juce::MemoryBlock(); }, notAPreset },
    { "Text", [] (const auto&) { return juce::MemoryBlock ("Bass Dynamics=8\n", 16); }, notAPreset },
    { "DamagedMagic", [] (const auto& f) { return withBytes (f, 0, "VST2", 4); }, notAPreset },
    { "CutInTheHeader", [] (const auto& f) { return cutTo (f, 30); }, cutShort },
    { "CutInTheMiddle", [] (const auto& f) { return cutTo (f, f.getSize() / 2); }, cutShort },
    { "CutInTheList", [] (const auto& f) { return cutTo (f, f.getSize() - 1); }, cutShort },
    { "NewerVersion", [] (const auto& f) { return withInt32 (f, versionAt, 2); }, "it is from a newer version of the VST3 preset format" },
    { "VersionZero", [] (const auto& f) { return withInt32 (f, versionAt, 0); }, "its header is damaged" },
    { "AnotherPlugIn", [] (const auto& f) { return withBytes (f, classIdAt + 31, "1", 1); }, "it is a preset for another plug-in" },
    { "ListOffsetNegative", [] (const auto& f) { return withInt64 (f, listOffsetAt, -hugeInt64); }, damagedList },
    { "ListOffsetBeyondTheEnd", [] (const auto& f) { return withInt64 (f, listOffsetAt, hugeInt64); }, cutShort },
    { "ListMagicDamaged", [] (const auto& f) { return withBytes (f, listOffsetOf (f), "Lost", 4); }, damagedList },
    { "EntryCountNegative", [] (const auto& f) { return withInt32 (f, listOffsetOf (f) + 4, -1); }, damagedList },
    { "EntryCountHuge", [] (const auto& f) { return withInt32 (f, listOffsetOf (f) + 4, 0x7FFFFFFF); }, cutShort },
    { "ChunkOffsetBeyondTheEnd", [] (const auto& f) { return withInt64 (f, componentEntryOf (f) + 4, static_cast<int64_t> (f.getSize())); }, damagedList },
    { "ChunkOffsetNegative", [] (const auto& f) { return withInt64 (f, componentEntryOf (f) + 4, -1); }, damagedList },
    { "ChunkSizeBeyondTheEnd", [] (const auto& f) { return withInt64 (f, componentEntryOf (f) + 12, hugeInt64); }, damagedList },
    { "ChunkSizeNegative", [] (const auto& f) { return withInt64 (f, componentEntryOf (f) + 12, -1); }, damagedList },
    { "NoComponentState", [] (const auto& f) { return withBytes (f, componentEntryOf (f), "Xomp", 4); }, "it holds no plug-in settings" },
    { "GarbageState", [] (const auto& f) { return withBytes (f, componentStateAt, juce::MemoryBlock (40, true).getData(), 40); }, notOurSettings },
    { "AnotherPlugInsState", [] (const auto& f) { return withBytes (f, bankAt + 16, "Abcd", 4); }, notOurSettings },
    { "BankChunkSizeWrong", [] (const auto& f) { return withInt32 (f, bankAt + 156, 0); }, notOurSettings },
    { "AnotherTree", [] (const auto& f) { return withBytes (f, treeAt, "Kestrovx", 8); }, notOurSettings },
    { "PrivateDataSizeHuge", [] (const auto& f) { return withInt64 (f, privateDataSizeOf (f), hugeInt64); }, notOurSettings },
};

class RefusedPresetFile : public testing::TestWithParam<RefusedFile>
{
};

TEST_P (RefusedPresetFile, GivesNoStateAndSaysWhy)
{
    const auto file = GetParam().spoil (makeVst3PresetFile (factoryPresets[0]));
    juce::String error;

    EXPECT_FALSE (readVst3PresetState (file, error).has_value());
    EXPECT_EQ (error, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P (Table, RefusedPresetFile, testing::ValuesIn (refusedFiles),
                          [] (const testing::TestParamInfo<RefusedFile>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (Vst3PresetFile, GivesTheProcessorsTreeOfEveryFactoryPreset)
{
    for (const auto& preset : factoryPresets)
    {
        juce::String error;
        const auto state = readVst3PresetState (makeVst3PresetFile (preset), error);

        ASSERT_TRUE (state.has_value()) << preset.name << ": " << error;
        EXPECT_EQ (*state, factoryPresetState (preset)) << preset.name;
    }
}

// Every read is bounded by the file: each shorter file is refused.
TEST (Vst3PresetFile, RefusesTheFileCutAtEveryLength)
{
    const auto file = makeVst3PresetFile (factoryPresets[0]);

    for (size_t size = 0; size < file.getSize(); ++size)
    {
        juce::String error;
        EXPECT_FALSE (readVst3PresetState (cutTo (file, size), error).has_value()) << size;
        EXPECT_TRUE (error.isNotEmpty()) << size;
    }
}

} // namespace
} // namespace kestrova
