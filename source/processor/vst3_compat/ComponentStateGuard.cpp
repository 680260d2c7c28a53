#include "ComponentStateGuard.h"

#include "processor/StateReader.h"

#include <cstring>

namespace kestrova
{
namespace
{
// The wrapper's private data ends a chunk: an 8-byte zero, the private tree, its size as a
// little-endian 64-bit number, then this identifier.
constexpr char privateDataIdentifier[] = "JUCEPrivateData";
constexpr int64_t identifierSize = 15;
constexpr int64_t privateTrailerSize = identifierSize + 8;

// A VST 2 bank: a 160-byte header whose chunk size sits at byte 156, then the chunk.
constexpr int64_t bankHeaderSize = 160;
constexpr int64_t bankChunkSizeOffset = 156;
constexpr int64_t bankProgramCountOffset = 24;

// The wrapper's "VstW" header before its bank: magic, size (8), version, bypass.
constexpr int64_t wrapperHeaderSize = 16;

struct Span
{
    const uint8_t* data;
    int64_t size;
};

int32_t bigEndianInt32 (const uint8_t* bytes)    { return static_cast<int32_t> (juce::ByteOrder::bigEndianInt (bytes)); }
int32_t littleEndianInt32 (const uint8_t* bytes) { return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes)); }
int64_t littleEndianInt64 (const uint8_t* bytes) { return static_cast<int64_t> (juce::ByteOrder::littleEndianInt64 (bytes)); }

bool startsWith (Span span, const char* magic)
{
    return span.size >= 4 && std::memcmp (span.data, magic, 4) == 0;
}

// Follows the wrapper's way to the chunks it hands on, reading only what it reads, and notes where
// it would first read outside the bytes or take a size below zero. Stops there.
class Framing
{
public:
    explicit Framing (Span all)
    {
        if (startsWith (all, "VstW"))
            readVstW (all);
        else if (startsWith (all, "CcnK"))
            readBank (all);
        else if (! (startsWith (all, "VST3") && readPresetFile (all)))
            chunks.push_back (all);
    }

    std::vector<Span> chunks;
    bool faulted = false;

private:
    // The wrapper takes the bytes after the bank header, up to the chunk size the header gives.
    void readBank (Span bank)
    {
        if (bank.size < bankHeaderSize)
            return fault();

        const auto size = juce::jmin (bank.size - bankHeaderSize,
                                      static_cast<int64_t> (bigEndianInt32 (bank.data + bankChunkSizeOffset)));

        if (size < 0)
            return fault();

        chunks.push_back ({ bank.data + bankHeaderSize, size });
    }

    // A header of its own size, then a bank; the magic is not checked inside a preset file.
    void readVstW (Span block)
    {
        if (block.size < 8)
            return fault();

        const auto headerSize = static_cast<int64_t> (bigEndianInt32 (block.data + 4)) + 8;

        if (headerSize < 0 || headerSize > block.size)
            return fault();

        readBank ({ block.data + headerSize, block.size - headerSize });
    }

    // A ".vstpreset" file: a chunk list whose "Comp" entries each hold a VstW block. The wrapper
    // answers false (and then loads the whole file as one chunk) when an entry or a block lies
    // beyond the file; it does not check for offsets below zero.
    bool readPresetFile (Span file)
    {
        if (file.size < 48)
            return false;

        const auto listOffset = static_cast<int64_t> (littleEndianInt32 (file.data + 40));

        if (listOffset < 0 || listOffset + 8 > file.size)
        {
            fault();
            return true;
        }

        const auto entryCount = littleEndianInt32 (file.data + listOffset + 4);

        for (int64_t entry = 0; entry < entryCount && ! faulted; ++entry)
        {
            const auto entryOffset = listOffset + 8 + 20 * entry;

            if (entryOffset + 20 > file.size)
                return false;

            if (std::memcmp (file.data + entryOffset, "Comp", 4) != 0)
                continue;

            const auto offset = littleEndianInt64 (file.data + entryOffset + 4);
            const auto size = littleEndianInt64 (file.data + entryOffset + 12);

            if (static_cast<uint64_t> (offset) + static_cast<uint64_t> (size) > static_cast<uint64_t> (file.size))
                return false;

            if (offset < 0 || size < 0)
                fault();
            else
                readVstW ({ file.data + offset, size });
        }

        return true;
    }

    void fault() { faulted = true; }
};

juce::MemoryBlock rewrittenByBoundedReader (Span tree)
{
    juce::MemoryBlock rewritten;
    juce::MemoryOutputStream stream (rewritten, false);
    readStateTree (tree.data, static_cast<size_t> (tree.size)).writeToStream (stream);
    stream.flush();
    return rewritten;
}

juce::MemoryBlock withPrivateData (Span treePart, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream chunk;
    chunk.write (treePart.data, static_cast<size_t> (treePart.size));
    chunk.write (privateData.getData(), privateData.getSize());
    chunk.writeInt64 (static_cast<juce::int64> (privateData.getSize()));
    chunk.write (privateDataIdentifier, static_cast<size_t> (identifierSize));
    return chunk.getMemoryBlock();
}

// The chunk as the wrapper may safely read it: unchanged when its private data is absent or reads
// back as written; otherwise with that data rewritten, or, when its size reaches outside the
// chunk, with an empty one, so that the whole rest goes to the processor as before.
juce::MemoryBlock repaired (Span chunk)
{
    const auto unchanged = juce::MemoryBlock (chunk.data, static_cast<size_t> (chunk.size));

    if (chunk.size < privateTrailerSize
        || std::memcmp (chunk.data + chunk.size - identifierSize, privateDataIdentifier, static_cast<size_t> (identifierSize)) != 0)
        return unchanged;

    const auto room = chunk.size - privateTrailerSize;
    const auto privateSize = static_cast<uint64_t> (littleEndianInt64 (chunk.data + room));

    if (privateSize > static_cast<uint64_t> (room))
    {
        juce::MemoryOutputStream treeAndMarker;
        treeAndMarker.write (chunk.data, static_cast<size_t> (room));
        treeAndMarker.writeInt64 (0);
        return withPrivateData ({ static_cast<const uint8_t*> (treeAndMarker.getData()),
                                  static_cast<int64_t> (treeAndMarker.getDataSize()) }, {});
    }

    if (privateSize == 0)
        return unchanged;

    const Span privateData { chunk.data + room - static_cast<int64_t> (privateSize), static_cast<int64_t> (privateSize) };
    const auto rewritten = rewrittenByBoundedReader (privateData);

    if (rewritten.matches (privateData.data, static_cast<size_t> (privateData.size)))
        return unchanged;

    return withPrivateData ({ chunk.data, room - privateData.size }, rewritten);
}

// The wrapper's own component state form: a "VstW" header, then an "FBCh" bank holding the chunk.
juce::MemoryBlock framed (const juce::MemoryBlock& chunk)
{
    const auto size = static_cast<int> (chunk.getSize());
    juce::MemoryOutputStream state;

    state.write ("VstW", 4);
    state.writeIntBigEndian (static_cast<int> (wrapperHeaderSize) - 8);
    state.writeIntBigEndian (1);
    state.writeIntBigEndian (0);

    state.write ("CcnK", 4);
    state.writeIntBigEndian (static_cast<int> (bankHeaderSize) - 8 + size);
    state.write ("FBCh", 4);
    state.writeIntBigEndian (2);
    state.writeRepeatedByte (0, static_cast<size_t> (bankChunkSizeOffset - 16));
    state.writeIntBigEndian (size);
    state << chunk;

    return state.getMemoryBlock();
}
} // namespace

std::vector<juce::MemoryBlock> guardComponentState (const void* data, size_t numBytes)
{
    const Framing framing ({ static_cast<const uint8_t*> (data), static_cast<int64_t> (numBytes) });
    std::vector<juce::MemoryBlock> states;

    for (const auto& chunk : framing.chunks)
        if (chunk.size > 0)
            states.push_back (framed (repaired (chunk)));

    return states;
}

void writeBankProgramCountAsZero (juce::MemoryBlock& state)
{
    auto* bytes = static_cast<uint8_t*> (state.getData());
    const Span all { bytes, static_cast<int64_t> (state.getSize()) };

    if (all.size < wrapperHeaderSize + bankHeaderSize)
        return;

    const Span bank { bytes + wrapperHeaderSize, all.size - wrapperHeaderSize };

    if (! (startsWith (all, "VstW") && bigEndianInt32 (bytes + 4) == wrapperHeaderSize - 8
           && startsWith (bank, "CcnK") && startsWith ({ bank.data + 8, 4 }, "FBCh")))
        return;

    std::memset (bytes + wrapperHeaderSize + bankProgramCountOffset, 0, 4);
}

} // namespace kestrova
