#include "Vst3PresetFile.h"

#include "processor/StateReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <iterator>
#include <limits>

namespace kestrova
{
namespace
{
using juce::int64;

// A .vstpreset file: a 48-byte header ("VST3", the format version, the processor's class ID in 32
// ASCII characters, the offset of the chunk list), the chunks, then the list: "List", the number
// of entries, and for each its chunk's ID, offset and size. Numbers are little-endian.
constexpr int formatVersion = 1;
constexpr int64 headerSize = 48;
constexpr int64 classIdOffset = 8;
constexpr size_t classIdSize = 32;
constexpr int64 listOffsetOffset = 40;
constexpr int64 listHeaderSize = 8;
constexpr int64 entrySize = 20;

// The component state as JUCE's wrapper saves it: a "VstW" header (its size after the first 8
// bytes, version 1, bypass), a 160-byte VST 2 bank header whose last field is the size of the
// chunk that follows; the chunk holds the processor's tree, an 8-byte zero, the wrapper's private
// tree, that tree's size (64-bit) and this identifier. Bank numbers are big-endian.
constexpr int64 wrapperHeaderSize = 16;
constexpr int64 bankHeaderSize = 160;
constexpr int64 bankChunkSizeOffset = 156;
constexpr int64 framingSize = wrapperHeaderSize + bankHeaderSize;
constexpr char privateDataIdentifier[] = "JUCEPrivateData";
constexpr int64 identifierSize = 15;
constexpr int64 privateTrailerSize = identifierSize + 8;

// The type of the processor's tree.
constexpr char processorTreeType[] = "Kestrova";

// The audio module's class ID as preset files hold it. With the VST 2 replacement enabled, JUCE
// makes it from "VST" (hexadecimal 565354), the VST 2 plug-in ID and the first nine bytes of the
// plug-in's name with A-Z in lower case, padded with zero bytes.
juce::String processorClassId()
{
    auto id = juce::String::toHexString (static_cast<int> (JucePlugin_VSTUniqueID)).paddedLeft ('0', 8);
    const char* const name = JucePlugin_Name;
    const auto nameLength = std::strlen (name);

    for (size_t i = 0; i < 9; ++i)
    {
        const int byte = i < nameLength ? static_cast<unsigned char> (name[i]) : 0;
        id << juce::String::toHexString (byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte).paddedLeft ('0', 2);
    }

    return ("565354" + id).toUpperCase();
}

// The processor's tree with the preset's values, then the wrapper's private data: bypass off.
juce::MemoryBlock wrapperChunk (const FactoryPreset& preset)
{
    juce::ValueTree privateTree (privateDataIdentifier);
    privateTree.setProperty ("Bypass", false, nullptr);
    juce::MemoryOutputStream privateData;
    privateTree.writeToStream (privateData);

    juce::MemoryOutputStream chunk;
    chunk << factoryPresetState (preset);
    chunk.writeInt64 (0);
    chunk << privateData.getMemoryBlock();
    chunk.writeInt64 (static_cast<int64> (privateData.getDataSize()));
    chunk.write (privateDataIdentifier, static_cast<size_t> (identifierSize));
    return chunk.getMemoryBlock();
}

// What the module's getState writes with the preset's values. The bank's program count is 0, as
// the module writes it under every JUCE version.
juce::MemoryBlock componentState (const FactoryPreset& preset)
{
    const auto chunk = wrapperChunk (preset);
    const auto chunkSize = static_cast<int> (chunk.getSize());
    juce::MemoryOutputStream state;

    state.write ("VstW", 4);
    state.writeIntBigEndian (static_cast<int> (wrapperHeaderSize) - 8);
    state.writeIntBigEndian (1);
    state.writeIntBigEndian (0);

    state.write ("CcnK", 4);
    state.writeIntBigEndian (static_cast<int> (bankHeaderSize) - 8 + chunkSize);
    state.write ("FBCh", 4);
    state.writeIntBigEndian (2);
    state.writeIntBigEndian (JucePlugin_VSTUniqueID);
    state.writeIntBigEndian (JucePlugin_VersionCode);
    state.writeRepeatedByte (0, static_cast<size_t> (bankChunkSizeOffset - 24));
    state.writeIntBigEndian (chunkSize);
    state << chunk;

    return state.getMemoryBlock();
}

// The metadata that hosts' preset browsers show, with the keys of the VST3 SDK's
// vstpresetkeys.h and the media attributes that hosts write themselves.
juce::MemoryBlock metaInfo (const FactoryPreset& preset)
{
    juce::XmlElement info ("MetaInfo");
    const auto add = [&info] (const char* id, const juce::String& value, bool writeProtected)
    {
        auto* attribute = info.createNewChildElement ("Attribute");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");

        if (writeProtected)
            attribute->setAttribute ("flags", "writeProtected");
    };

    add ("MediaType", "VstPreset", true);
    add ("PlugInName", JucePlugin_Name, true);
    add ("PlugInCategory", JucePlugin_Vst3Category, true);
    add ("Name", preset.name, false);
    add ("MediaComment", preset.description, false);

    // One attribute a line, however long its value.
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = std::numeric_limits<int>::max();
    const auto text = info.toString (format);
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

int64 readInt64 (const uint8_t* bytes)
{
    return static_cast<int64> (juce::ByteOrder::littleEndianInt64 (bytes));
}

int readInt32 (const uint8_t* bytes)
{
    return static_cast<int> (juce::ByteOrder::littleEndianInt (bytes));
}

int readBigEndianInt32 (const uint8_t* bytes)
{
    return static_cast<int> (juce::ByteOrder::bigEndianInt (bytes));
}

bool hasMagic (const uint8_t* bytes, const char* magic)
{
    return std::memcmp (bytes, magic, 4) == 0;
}

// The processor's tree in a component state of ours; nothing when the bytes are not one.
std::optional<juce::MemoryBlock> processorTreeIn (const uint8_t* state, int64 size)
{
    if (size < framingSize || ! hasMagic (state, "VstW") || readBigEndianInt32 (state + 4) != wrapperHeaderSize - 8)
        return std::nullopt;

    const auto* bank = state + wrapperHeaderSize;

    if (! hasMagic (bank, "CcnK") || ! hasMagic (bank + 8, "FBCh") || readBigEndianInt32 (bank + 16) != JucePlugin_VSTUniqueID
        || readBigEndianInt32 (bank + bankChunkSizeOffset) != size - framingSize)
        return std::nullopt;

    const auto* chunk = state + framingSize;
    auto treeSize = size - framingSize;

    if (treeSize >= privateTrailerSize
        && std::memcmp (chunk + treeSize - identifierSize, privateDataIdentifier, static_cast<size_t> (identifierSize)) == 0)
    {
        const auto room = treeSize - privateTrailerSize - 8;
        const auto privateSize = static_cast<juce::uint64> (readInt64 (chunk + treeSize - privateTrailerSize));

        if (room < 0 || privateSize > static_cast<juce::uint64> (room))
            return std::nullopt;

        treeSize = room - static_cast<int64> (privateSize);
    }

    const auto tree = readStateTree (chunk, static_cast<size_t> (treeSize));

    if (! tree.isValid() || ! tree.hasType (processorTreeType))
        return std::nullopt;

    return juce::MemoryBlock (chunk, static_cast<size_t> (treeSize));
}
} // namespace

juce::MemoryBlock makeVst3PresetFile (const FactoryPreset& preset)
{
    struct Chunk
    {
        const char* id;
        juce::MemoryBlock bytes;
    };

    // As the VST3 SDK's writer lays them out when a host saves a preset: the controller's chunk
    // is empty, as JUCE's edit controller saves nothing of its own.
    const Chunk chunks[] { { "Comp", componentState (preset) }, { "Cont", {} }, { "Info", metaInfo (preset) } };

    auto listOffset = headerSize;

    for (const auto& chunk : chunks)
        listOffset += static_cast<int64> (chunk.bytes.getSize());

    juce::MemoryOutputStream file;
    file.write ("VST3", 4);
    file.writeInt (formatVersion);
    file.write (processorClassId().toRawUTF8(), classIdSize);
    file.writeInt64 (listOffset);

    for (const auto& chunk : chunks)
        file << chunk.bytes;

    file.write ("List", 4);
    file.writeInt (static_cast<int> (std::size (chunks)));
    auto offset = headerSize;

    for (const auto& chunk : chunks)
    {
        file.write (chunk.id, 4);
        file.writeInt64 (offset);
        file.writeInt64 (static_cast<int64> (chunk.bytes.getSize()));
        offset += static_cast<int64> (chunk.bytes.getSize());
    }

    return file.getMemoryBlock();
}

std::optional<juce::MemoryBlock> readVst3PresetState (const juce::MemoryBlock& file, juce::String& error)
{
    const auto refuse = [&error] (const char* reason) -> std::optional<juce::MemoryBlock>
    {
        error = reason;
        return std::nullopt;
    };

    const auto* bytes = static_cast<const uint8_t*> (file.getData());
    const auto size = static_cast<int64> (file.getSize());

    if (size < 4 || ! hasMagic (bytes, "VST3"))
        return refuse ("it is not a VST3 preset");

    if (size < headerSize)
        return refuse ("it is cut short");

    const auto version = readInt32 (bytes + 4);

    if (version > formatVersion)
        return refuse ("it is from a newer version of the VST3 preset format");

    if (version < formatVersion)
        return refuse ("its header is damaged");

    if (std::memcmp (bytes + classIdOffset, processorClassId().toRawUTF8(), classIdSize) != 0)
        return refuse ("it is a preset for another plug-in");

    // Every chunk lies between the header and the list.
    const auto listOffset = readInt64 (bytes + listOffsetOffset);

    if (listOffset < headerSize)
        return refuse ("its list of contents is damaged");

    if (listOffset > size - listHeaderSize)
        return refuse ("it is cut short");

    if (! hasMagic (bytes + listOffset, "List"))
        return refuse ("its list of contents is damaged");

    const auto entryCount = readInt32 (bytes + listOffset + 4);

    if (entryCount < 0)
        return refuse ("its list of contents is damaged");

    if (entryCount > (size - listOffset - listHeaderSize) / entrySize)
        return refuse ("it is cut short");

    std::optional<juce::MemoryBlock> tree;
    bool hasComponentState = false;

    for (int64 index = 0; index < entryCount; ++index)
    {
        const auto* entry = bytes + listOffset + listHeaderSize + index * entrySize;
        const auto offset = readInt64 (entry + 4);
        const auto chunkSize = readInt64 (entry + 12);

        if (offset < headerSize || offset > listOffset || chunkSize < 0 || chunkSize > listOffset - offset)
            return refuse ("its list of contents is damaged");

        // The first component state is the one hosts load.
        if (hasMagic (entry, "Comp") && ! hasComponentState)
        {
            hasComponentState = true;
            tree = processorTreeIn (bytes + offset, chunkSize);
        }
    }

    if (! hasComponentState)
        return refuse ("it holds no plug-in settings");

    if (! tree.has_value())
        return refuse ("its settings are damaged or not Kestrova's");

    return tree;
}

} // namespace kestrova
