// guardComponentState on its own: intact states of every form reach the wrapper as their chunk in
// its own framing, damaged framing ends the loads before the damage, and damaged private data is
// rewritten so that the result passes unchanged a second time and keeps the processor's tree.

#include "processor/vst3_compat/ComponentStateGuard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrova
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Concatenates by value so the helpers below can chain framing pieces with +, each step copying
// the left operand.
Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Copies the characters without their terminator unless withZero is set: tree names need the
// trailing zero, while tags such as "CcnK" are written bare.
Bytes text (const char* characters, bool withZero = false)
{
    Bytes bytes (characters, characters + std::strlen (characters));

    if (withZero)
        bytes.push_back (0);

    return bytes;
}

// Writes the most significant byte first, as the bank and VstW header fields are stored.
Bytes bigEndian (uint32_t value)    { return { uint8_t (value >> 24), uint8_t (value >> 16), uint8_t (value >> 8), uint8_t (value) }; }
// Writes the low size bytes of value, least significant first; bytes above size are dropped, so
// size 4 keeps only the low 32 bits.
Bytes littleEndian (uint64_t value, int size)
{
    Bytes bytes;

    for (int i = 0; i < size; ++i)
        bytes.push_back (uint8_t (value >> (8 * i)));

    return bytes;
}

// A processor tree of one child, and the wrapper's private tree with the bypass on.
const Bytes tree = text ("Kestrova", true) + Bytes { 0x00, 0x01, 0x01 } + text ("PARAM", true) + Bytes { 0x01, 0x01 }
                   + text ("id", true) + Bytes { 0x01, 0x06, 0x05 } + text ("abcd", true) + Bytes { 0x00 };
// Its type name with its zero fills bytes 0 to 15, the property count sits at 16 and 17, and
// "Bypass" with its zero ends at 25; privateTreeWith below edits at these offsets.
const Bytes privateTree = text ("JUCEPrivateData", true) + Bytes { 0x01, 0x01 } + text ("Bypass", true) + Bytes { 0x01, 0x01, 0x02, 0x00 };

// The chunk is the processor tree, eight zero bytes, the private tree, its claimed size as eight
// little-endian bytes and the bare trailing tag; privateSize is separate so cases can make it
// disagree with the real size.
Bytes chunkWith (const Bytes& privateData, uint64_t privateSize)
{
    return tree + Bytes (8, 0) + privateData + littleEndian (privateSize, 8) + text ("JUCEPrivateData");
}

// The header before the chunk is 160 bytes: four 4-byte fields, 140 zeros and the chunk size. The
// second field counts everything after the first 8 bytes, hence 152 plus the chunk. chunkSize is
// separate so it can disagree with the real length.
Bytes bankAround (const Bytes& chunk, uint32_t chunkSize)
{
    return text ("CcnK") + bigEndian (152 + uint32_t (chunk.size())) + text ("FBCh") + bigEndian (2) + Bytes (140, 0)
           + bigEndian (chunkSize) + chunk;
}

// Adds 16 bytes ahead of the bank; headerSize is the value stored in the second field, left at 8
// for intact cases.
Bytes vstwAround (const Bytes& bank, uint32_t headerSize = 8)
{
    return text ("VstW") + bigEndian (headerSize) + bigEndian (1) + bigEndian (1) + bank;
}

// The header is 4 + 4 + 32 + 8 = 48 bytes, so the state starts at offset 48 and the list at 48
// plus the state's size; an entry offset of 48 with the state's size points exactly at the state.
Bytes presetAround (const Bytes& state, uint64_t entryOffset, uint64_t entrySize)
{
    auto preset = text ("VST3") + littleEndian (1, 4) + Bytes (32, '0') + littleEndian (48 + state.size(), 8) + state;
    return preset + text ("List") + littleEndian (1, 4) + text ("Comp") + littleEndian (entryOffset, 8) + littleEndian (entrySize, 8);
}

// The reference chunk: intact private data with its true size.
const Bytes chunk = chunkWith (privateTree, privateTree.size());
const Bytes savedState = vstwAround (bankAround (chunk, uint32_t (chunk.size())));

// Copies each block the guard returns into Bytes so results compare with EXPECT_EQ and can be fed
// to the guard again.
std::vector<Bytes> guarded (const Bytes& state)
{
    std::vector<Bytes> states;

    for (const auto& block : guardComponentState (state.data(), state.size()))
        states.emplace_back (block.begin(), block.end());

    return states;
}

struct Case
{
    const char* name;
    Bytes state;
};

// Names each instantiation after its case, so a failure reports which state caused it.
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The chunk inside the wrapper's own framing, as the guard hands every state on.
Bytes chunkOf (const Bytes& state)
{
    // Skips the 16-byte VstW header and the 160-byte bank header, so it fits only states in that
    // framing.
    return Bytes (state.begin() + 16 + 160, state.end());
}

// An intact state of any form, and the chunk that JUCE 7.0.5's wrapper reads from it.
struct IntactCase
{
    const char* name;
    Bytes state;
    Bytes chunk;
};

class IntactState : public testing::TestWithParam<IntactCase>
{
};

// Framed as the wrapper writes states, every JUCE reads that chunk and nothing else; the framing
// of a framed state stays as it is.
TEST_P (IntactState, HoldsItsChunkInTheWrappersOwnFraming)
{
    const auto states = guarded (GetParam().state);
    ASSERT_EQ (states.size(), 1u);
    EXPECT_EQ (chunkOf (states[0]), GetParam().chunk);
    // Bytes 156 to 159 of the bank header hold the chunk size, big-endian; they must equal the
    // real length even where the input claimed 0x7FFFFFFF.
    EXPECT_EQ (Bytes (states[0].begin() + 16 + 156, states[0].begin() + 16 + 160), bigEndian (uint32_t (GetParam().chunk.size())));
    // Guarding the output again must give the same single state, so saving and reloading it
    // changes nothing further.
    EXPECT_EQ (guarded (states[0]), states);
}

// The entry claims 1000 bytes past the file's end, so the case below expects the whole file as the
// chunk rather than the state inside it.
const auto presetBeyondTheFile = presetAround (savedState, 48, savedState.size() + 1000);

// A bank, a bare chunk or an intact preset yields the inner chunk; a bare tree, an entry past the
// end and a chunk with a zero private-data size are themselves the chunk.
INSTANTIATE_TEST_SUITE_P (Forms, IntactState, testing::Values (
    IntactCase { "AsSaved", savedState, chunk },
    IntactCase { "BankAlone", bankAround (chunk, uint32_t (chunk.size())), chunk },
    IntactCase { "ChunkSizeBeyondTheData", vstwAround (bankAround (chunk, 0x7FFFFFFF)), chunk },
    IntactCase { "ChunkAlone", chunk, chunk },
    IntactCase { "TreeAlone", tree, tree },
    IntactCase { "PresetFile", presetAround (savedState, 48, savedState.size()), chunk },
    IntactCase { "PresetEntryBeyondTheFile", presetBeyondTheFile, presetBeyondTheFile },
    IntactCase { "NoPrivateDataSize", chunkWith (privateTree, 0), chunkWith (privateTree, 0) }),
    [] (const testing::TestParamInfo<IntactCase>& testInfo) { return std::string (testInfo.param.name); });

class DamagedFraming : public testing::TestWithParam<Case>
{
};

TEST_P (DamagedFraming, LoadsNothing)
{
    // An empty result means the host loads nothing, not a part of the damaged state.
    EXPECT_TRUE (guarded (GetParam().state).empty());
}

// A zero chunk size, tags alone, a bank cut at 100 bytes, and header or offset fields that are
// huge or wrap to negative values each give no state.
INSTANTIATE_TEST_SUITE_P (Classes, DamagedFraming, testing::Values (
    Case { "Empty", Bytes {} },
    Case { "ChunkSizeZero", vstwAround (bankAround (chunk, 0)) },
    Case { "BareBankMagic", text ("CcnK") },
    Case { "BareVstWMagic", text ("VstW") },
    Case { "BankHeaderCut", Bytes (savedState.begin(), savedState.begin() + 100) },
    Case { "ChunkSizeNegative", vstwAround (bankAround (chunk, 0xFFFFFFF0)) },
    Case { "VstWHeaderSizeHuge", vstwAround (bankAround (chunk, uint32_t (chunk.size())), 0x7FFFFFF8) },
    Case { "VstWHeaderSizeNegative", vstwAround (bankAround (chunk, uint32_t (chunk.size())), 0xFFFFFFF0) },
    Case { "PresetListOffsetNegative", text ("VST3") + Bytes (36, 0) + littleEndian (0xFFFFFF00, 4) + Bytes (8, 0) },
    Case { "PresetEntryOffsetNegative", presetAround (savedState, uint64_t (-16), 32) }),
    caseName);

class DamagedPrivateData : public testing::TestWithParam<Case>
{
};

TEST_P (DamagedPrivateData, IsRewrittenAroundTheSameTree)
{
    const auto states = guarded (GetParam().state);
    ASSERT_EQ (states.size(), 1u);
    // The rewrite must be stable: guarding it again changes nothing.
    EXPECT_EQ (guarded (states[0]), states);

    const auto repaired = chunkOf (states[0]);
    // The processor's tree must come through byte for byte at the chunk's start; only what follows
    // it may differ.
    ASSERT_GE (repaired.size(), tree.size());
    EXPECT_EQ (Bytes (repaired.begin(), repaired.begin() + long (tree.size())), tree);
}

// A four-byte count claim worth 0x7FFFFFFF, far more than any of these states hold.
const Bytes hugeCount { 0x04, 0xFF, 0xFF, 0xFF, 0x7F };

// Swaps length bytes at offset at for replacement, so the private tree can claim counts or sizes
// its bytes cannot back.
Bytes privateTreeWith (size_t at, size_t length, const Bytes& replacement)
{
    auto bytes = privateTree;
    bytes.erase (bytes.begin() + long (at), bytes.begin() + long (at + length));
    bytes.insert (bytes.begin() + long (at), replacement.begin(), replacement.end());
    return bytes;
}

// Frames the damaged private tree with its true size and a true chunk size, so only the tree's
// contents are wrong.
Bytes savedWithPrivateTree (const Bytes& privateData)
{
    const auto damagedChunk = chunkWith (privateData, privateData.size());
    return vstwAround (bankAround (damagedChunk, uint32_t (damagedChunk.size())));
}

// The first two cases lie about the private size under a chunk size of 0x7FFFFFFF. The rest edit
// privateTree at 16, its property count; at its last byte, the child count; and at 25, the
// three-byte value record of "Bypass".
INSTANTIATE_TEST_SUITE_P (Classes, DamagedPrivateData, testing::Values (
    Case { "SizeHuge", vstwAround (bankAround (chunkWith (privateTree, 0x7FFFFFFFFFFFFFFF), 0x7FFFFFFF)) },
    Case { "SizeBeyondTheChunk", vstwAround (bankAround (chunkWith (privateTree, chunk.size()), 0x7FFFFFFF)) },
    Case { "PropertyCountHuge", savedWithPrivateTree (privateTreeWith (16, 2, hugeCount)) },
    Case { "ChildCountHuge", savedWithPrivateTree (privateTreeWith (privateTree.size() - 1, 1, hugeCount)) },
    Case { "BinaryValueSizeHuge", savedWithPrivateTree (privateTreeWith (25, 3, hugeCount + Bytes { 0x08 })) },
    Case { "ArrayCountHuge", savedWithPrivateTree (privateTreeWith (25, 3, Bytes { 0x01, 0x02, 0x07 } + hugeCount)) }),
    caseName);

} // namespace
} // namespace kestrova
