/*
 * Pins down the bytes getStateInformation writes and how setStateInformation reads them back.
 * Expected blobs are built by hand with the helpers below, and ChangeRecorder logs which
 * parameters a load notifies. Later tests feed truncated, foreign, hostile and randomly mutated
 * data to check that loading keeps what it can read and leaves every value in range. A value
 * changed through its parameter reaches the saved tree only after the container's timer runs, so
 * those tests drive the message loop first.
 */
#include "processor/StateReader.h"
#include "PlainValue.h"
#include "processor/VexalProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <random>

using kestrova::VexalProcessor;
using kestrova::test::setPlain;

namespace
{
// Bytes of the binary tree format, spelled out field by field.
using Bytes = std::vector<unsigned char>;

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Names and string values are stored with their terminating zero.
Bytes str (const std::string& text)
{
    Bytes bytes (text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

// The length byte counts what follows it: the 0x05 marker, the text and its zero, hence size plus
// 2. Being one byte, it fits text of at most 253 characters.
Bytes stringValue (const std::string& text)
{
    return Bytes { 0x01, (unsigned char) (text.size() + 2), 0x05 } + str (text);
}

// Nine bytes follow the length byte: the marker and the double's eight raw bytes, copied in the
// machine's byte order.
Bytes doubleValue (double value)
{
    Bytes bytes { 0x01, 0x09, 0x04 };
    const auto* raw = reinterpret_cast<const unsigned char*> (&value); // little-endian machine
    return bytes + Bytes (raw, raw + 8);
}

// A child with one property, its id, and no children, as written for a parameter at its default.
Bytes idOnlyChild (const std::string& id)
{
    return str ("PARAM") + Bytes { 0x01, 0x01 } + str ("id") + stringValue (id) + Bytes { 0x00 };
}

// The 0x02 count covers the id and value properties.
Bytes childWithValue (const std::string& id, const Bytes& valueRecord)
{
    return str ("PARAM") + Bytes { 0x01, 0x02 } + str ("id") + stringValue (id) + str ("value") + valueRecord + Bytes { 0x00 };
}

// The root has no properties, then its child count: 0x00 when empty, otherwise a one-byte count,
// so fewer than 256 children.
Bytes tree (const std::string& type, const std::vector<Bytes>& children)
{
    Bytes bytes = str (type) + Bytes { 0x00 };
    bytes = bytes + (children.empty() ? Bytes { 0x00 } : Bytes { 0x01, (unsigned char) children.size() });
    for (const auto& child : children)
        bytes = bytes + child;
    return bytes;
}

const std::vector<std::string> sortedIds { "10b_companddBIn", "11m_companddBIn", "12t_companddBIn",
                                           "13floor", "xo_freqSplit1", "xo_freqSplit2" };

// The root takes 12 bytes and each child 16 plus its id's length; the ids total 78 characters, so
// 12 + 96 + 78 = 186.
Bytes freshBlob()
{
    std::vector<Bytes> children;
    for (const auto& id : sortedIds)
        children.push_back (idOnlyChild (id));
    return tree ("Kestrova", children);
}

Bytes save (VexalProcessor& processor)
{
    juce::MemoryBlock block;
    // Prefilled so the exact-match tests show that getStateInformation replaces the block's
    // contents rather than appending to them.
    block.append ("left over", 9);
    processor.getStateInformation (block);
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

void load (VexalProcessor& processor, const Bytes& bytes)
{
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

// Lets the parameter container's timer copy changed values into the tree.
void runContainerTimer()
{
    kestrova::test::runMessageLoopFor (700);
}

// Reads the plain value the container holds, in the parameter's own units.
float plain (VexalProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Records parameterChanged calls as the processor receives them.
struct ChangeRecorder : juce::AudioProcessorValueTreeState::Listener
{
    // Listens on all six ids; the destructor removes it again, since each recorder here is
    // destroyed before the processor it watches.
    explicit ChangeRecorder (VexalProcessor& p) : processor (p)
    {
        for (auto* id : { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn", "xo_freqSplit2", "12t_companddBIn", "13floor" })
            processor.parameters.addParameterListener (id, this);
    }

    ~ChangeRecorder() override
    {
        for (auto* id : { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn", "xo_freqSplit2", "12t_companddBIn", "13floor" })
            processor.parameters.removeParameterListener (id, this);
    }

    void parameterChanged (const juce::String& id, float value) override { calls.emplace_back (id.toStdString(), value); }

    VexalProcessor& processor;
    std::vector<std::pair<std::string, float>> calls;
};

TEST (StateSave, FreshProcessorWritesTheDocumented186Bytes)
{
    VexalProcessor processor;
    const auto expected = freshBlob();
    ASSERT_EQ (expected.size(), 186u);
    EXPECT_EQ (save (processor), expected);
}

TEST (StateSave, ChangedValueAppearsAfterTheContainerTimer)
{
    VexalProcessor processor;
    setPlain (processor, "10b_companddBIn", 8.0f);
    runContainerTimer();

    // Only the changed parameter gets a value property; the rest stay id-only.
    std::vector<Bytes> children { childWithValue ("10b_companddBIn", doubleValue (8.0)) };
    for (size_t i = 1; i < sortedIds.size(); ++i)
        children.push_back (idOnlyChild (sortedIds[i]));

    EXPECT_EQ (save (processor), tree ("Kestrova", children));
}

TEST (StateLoad, FreshBlobIntoFreshProcessorChangesNothing)
{
    VexalProcessor source, target;
    ChangeRecorder recorder (target);
    // Loading identical defaults must notify nothing and save the same bytes.
    load (target, save (source));

    EXPECT_TRUE (recorder.calls.empty());
    EXPECT_EQ (save (target), freshBlob());
}

TEST (StateLoad, FreshBlobResetsAChangedParameterWithOneCall)
{
    VexalProcessor processor;
    setPlain (processor, "10b_companddBIn", 8.0f);
    ChangeRecorder recorder (processor);

    // Only the changed parameter returns to its default, so only it is notified.
    load (processor, freshBlob());

    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_EQ (recorder.calls[0], std::make_pair (std::string ("10b_companddBIn"), 0.0f));
    EXPECT_EQ (processor.bassAmount.load(), 0.0f);
}

TEST (StateLoad, SingleChildSnapsAndTheRestGetIdOnlyChildren)
{
    VexalProcessor processor;
    ChangeRecorder recorder (processor);

    load (processor, tree ("Kestrova", { childWithValue ("xo_freqSplit1", doubleValue (257.0)) }));

    ASSERT_EQ (recorder.calls.size(), 1u);
    // 257 is 22.7 steps of 10 above 30 and snaps to 260, which is what listeners receive and what
    // is saved.
    EXPECT_EQ (recorder.calls[0], std::make_pair (std::string ("xo_freqSplit1"), 260.0f));
    EXPECT_EQ (processor.lowCrossover.load(), 260.0f);

    // The loaded child keeps its place first, and the missing parameters follow in sorted order.
    std::vector<Bytes> expected { childWithValue ("xo_freqSplit1", doubleValue (260.0)) };
    for (const auto& id : sortedIds)
        if (id != "xo_freqSplit1")
            expected.push_back (idOnlyChild (id));

    EXPECT_EQ (save (processor), tree ("Kestrova", expected));
}

TEST (StateLoad, ChildWithoutValueMeansTheDefault)
{
    VexalProcessor processor;
    setPlain (processor, "xo_freqSplit1", 400.0f);

    // A child with no value restores the default even though the parameter had been moved.
    load (processor, tree ("Kestrova", { idOnlyChild ("xo_freqSplit1") }));

    EXPECT_EQ (plain (processor, "xo_freqSplit1"), 200.0f);
    EXPECT_EQ (processor.lowCrossover.load(), 200.0f);
}

TEST (StateLoad, ForeignRootTypeAndUnknownChildrenAreKept)
{
    VexalProcessor processor;
    // A child of another type with an unknown id, under a root type other than the processor's, is
    // saved back byte for byte.
    const auto stranger = str ("EXTRA") + Bytes { 0x01, 0x01 } + str ("id") + stringValue ("not_a_parameter") + Bytes { 0x00 };
    std::vector<Bytes> children { stranger };
    for (const auto& id : sortedIds)
        children.push_back (idOnlyChild (id));
    const auto blob = tree ("PARAMS", children);

    load (processor, blob);
    EXPECT_EQ (save (processor), blob);
}

TEST (StateLoad, LaterDuplicateWins)
{
    VexalProcessor processor;
    // With two children for one id, the later one sets the value.
    load (processor, tree ("Kestrova", { childWithValue ("13floor", doubleValue (2.0)),
                                         childWithValue ("13floor", doubleValue (9.0)) }));
    EXPECT_EQ (plain (processor, "13floor"), 9.0f);
    EXPECT_EQ (processor.sensitivity.load(), 9.0f);
}

struct MarkerCase
{
    const char* description;
    Bytes valueRecord;
    const char* id;
    float expected;
};

class ValueMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P (ValueMarkers, ConvertToTheParametersRange)
{
    const auto& c = GetParam();
    VexalProcessor processor;
    load (processor, tree ("Kestrova", { childWithValue (c.id, c.valueRecord) }));
    EXPECT_EQ (plain (processor, c.id), c.expected) << c.description;
}

// Each value form is converted, then clamped and snapped: 1030 is 0.6 steps of 50 above 1000 and
// rounds to 1050.
INSTANTIATE_TEST_SUITE_P (Markers, ValueMarkers, ::testing::Values (
    MarkerCase { "32-bit integer", { 0x01, 0x05, 0x01, 0x0c, 0x00, 0x00, 0x00 }, "10b_companddBIn", 12.0f },
    MarkerCase { "true", { 0x01, 0x01, 0x02 }, "13floor", 1.0f },
    MarkerCase { "false", { 0x01, 0x01, 0x03 }, "13floor", 0.0f },
    MarkerCase { "64-bit integer", { 0x01, 0x09, 0x06, 0xb8, 0x0b, 0, 0, 0, 0, 0, 0 }, "xo_freqSplit2", 3000.0f },
    MarkerCase { "out of range", doubleValue (99.0), "12t_companddBIn", 16.0f },
    MarkerCase { "below range", doubleValue (-4.0), "xo_freqSplit2", 1000.0f },
    MarkerCase { "off step", doubleValue (1030.0), "xo_freqSplit2", 1050.0f }));

TEST (StateLoad, EmptyOrNamelessDataChangesNothing)
{
    VexalProcessor processor;
    setPlain (processor, "11m_companddBIn", 5.0f);
    runContainerTimer();
    const auto before = save (processor);
    ChangeRecorder recorder (processor);

    // A null pointer, empty data, data starting with an empty type name and a negative size each
    // leave the state and listeners untouched.
    processor.setStateInformation (nullptr, 0);
    load (processor, {});
    load (processor, Bytes { 0x00, 0x00, 0x01, 0x06 });
    processor.setStateInformation (before.data(), -5);

    EXPECT_TRUE (recorder.calls.empty());
    EXPECT_EQ (save (processor), before);
}

TEST (StateLoad, TruncatedDataLoadsWhatCouldBeRead)
{
    VexalProcessor processor;
    auto blob = tree ("Kestrova", { childWithValue ("13floor", doubleValue (9.0)), childWithValue ("10b_companddBIn", doubleValue (4.0)) });
    blob.resize (blob.size() - 20);

    load (processor, blob);

    EXPECT_EQ (plain (processor, "13floor"), 9.0f);
    EXPECT_EQ (plain (processor, "10b_companddBIn"), 0.0f);
    // The cut falls inside the second child's "id": that child stays as an unknown one, and the
    // five parameters without a child get new ones.
    EXPECT_EQ (processor.parameters.state.getNumChildren(), 7);
}

// Counts and nesting that claim far more than the data holds must neither exhaust memory
// nor overflow the stack; what could be read is kept.
TEST (StateLoad, HostileCountsAndNestingAreSafe)
{
    // Each of these claims about 2^31 entries or bytes right after a short header; the load must
    // stop at the data's end rather than act on the claim.
    const Bytes hugeChildCount = str ("Kestrova") + Bytes { 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f };
    const Bytes hugePropertyCount = str ("Kestrova") + Bytes { 0x04, 0xff, 0xff, 0xff, 0x7f };
    const Bytes hugeArray = str ("Kestrova") + Bytes { 0x01 } + str ("a") + Bytes { 0x01, 0x05, 0x07, 0x04, 0xff, 0xff, 0xff, 0x7f };
    const Bytes hugeBinary = str ("Kestrova") + Bytes { 0x01 } + str ("b") + Bytes { 0x04, 0xff, 0xff, 0xff, 0x7f, 0x08, 0x01 };

    Bytes deep;
    // Each level is a one-letter type, no properties and one child, so 200000 levels nest through
    // a million bytes.
    const Bytes level { 'T', 0x00, 0x00, 0x01, 0x01 };
    for (int i = 0; i < 200000; ++i)
        deep.insert (deep.end(), level.begin(), level.end());

    for (const Bytes* blob : std::initializer_list<const Bytes*> { &hugeChildCount, &hugePropertyCount, &hugeArray, &hugeBinary, &deep })
    {
        VexalProcessor processor;
        load (processor, *blob);
        // Whatever was read, the missing parameters are added back, so at least six children exist
        // and the defaults hold.
        EXPECT_EQ (processor.parameters.state.getNumChildren() >= 6, true);
        EXPECT_EQ (plain (processor, "13floor"), 5.0f);
    }

    const auto deepTree = kestrova::readStateTree (deep.data(), deep.size());
    int depth = 0;
    // Follows first children down; the reader stops nesting at maximumNestingDepth instead of
    // following all 200000 levels.
    for (auto node = deepTree; node.getNumChildren() > 0; node = node.getChild (0))
        ++depth;
    EXPECT_EQ (depth, kestrova::maximumNestingDepth);
}

// Mutated saves: whatever the bytes, loading never crashes and leaves values in range.
TEST (StateLoad, MutatedBlobsLoadSafely)
{
    VexalProcessor source;
    setPlain (source, "10b_companddBIn", 8.0f);
    setPlain (source, "xo_freqSplit2", 4500.0f);
    runContainerTimer();
    const auto original = save (source);

    // A fixed seed makes every round reproducible.
    std::mt19937 random (1234);
    // One processor takes every round, so the state left by earlier loads carries into later ones.
    VexalProcessor processor;
    for (int round = 0; round < 3000; ++round)
    {
        auto blob = original;
        const int edits = 1 + (int) (random() % 8);
        for (int e = 0; e < edits; ++e)
        {
            // Each edit replaces, removes or inserts one random byte; the empty check below keeps
            // this modulo from dividing by zero.
            const auto position = random() % blob.size();
            switch (random() % 3)
            {
                case 0: blob[position] = (unsigned char) random(); break;
                case 1: blob.erase (blob.begin() + (long) position); break;
                default: blob.insert (blob.begin() + (long) position, (unsigned char) random()); break;
            }
            if (blob.empty())
                blob.push_back (0);
        }

        load (processor, blob);
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            // getValue is normalised, so anything outside 0 to 1 means a load left a value out of
            // range.
            ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << round;
        }
    }
}
} // namespace
