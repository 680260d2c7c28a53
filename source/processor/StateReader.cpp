/*
 * Parses JUCE's binary ValueTree format by hand. readStateTree wraps the bytes in a
 * MemoryInputStream. readTree reads a type text, then properties through readValue, then children
 * recursively. One tooDeep flag in the Reader is shared by every level, so once any branch passes
 * maximumNestingDepth, all levels stop as if the data had ended. Every text goes through
 * wellFormed before it reaches the tree.
 */
#include "StateReader.h"

namespace kestrova
{
namespace
{
// Marker bytes of the binary var format.
enum VarMarker : char
{
    // These numbers must match the markers the var format writes; an unknown marker is skipped by
    // its size.
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// The characters of a NUL-terminated text that are encoded in well-formed UTF-8: shortest form,
// not NUL, at most U+10FFFF. Bytes of a malformed sequence are dropped with it.
juce::String wellFormed (const char* text)
{
    juce::String result;

    for (juce::CharPointer_UTF8 next (text); ! next.isEmpty();)
    {
        const auto start = next.getAddress();
        // Example: the overlong pair C1 81 decodes to 'A' in 2 bytes, but 'A' needs 1, so it is
        // dropped.
        const auto character = next.getAndAdvance();
        const auto length = static_cast<size_t> (next.getAddress() - start);

        if (character != 0 && character <= 0x10ffff && length == juce::CharPointer_UTF8::getBytesRequiredFor (character))
            result += juce::String (juce::CharPointer_UTF8 (start), length);
    }

    return result;
}

// Reading stops for good, as at the end of the data, once the bytes run out or the nesting
// gets too deep.
struct Reader
{
    juce::MemoryInputStream input;
    bool tooDeep = false;

    bool finished() { return tooDeep || input.getNumBytesRemaining() <= 0; }

    bool enter (int depth)
    {
        tooDeep = tooDeep || depth > maximumNestingDepth;
        return ! tooDeep;
    }

    juce::var readValue (int depth)
    {
        // The size covers the marker byte plus the payload, so the payload is numBytes - 1.
        const int numBytes = input.readCompressedInt();

        // A zero or negative size gives a void value, and no marker byte is read for it.
        if (numBytes <= 0 || finished())
            return {};

        switch (input.readByte())
        {
            case markerInt:       return input.readInt();
            case markerInt64:     return input.readInt64();
            case markerBoolTrue:  return true;
            case markerBoolFalse: return false;
            case markerDouble:    return input.readDouble();

            case markerString:
            {
                juce::MemoryOutputStream text;
                // Copies at most the payload and stops at the end of the input; an embedded NUL
                // ends the text early.
                text.writeFromInputStream (input, numBytes - 1);
                text.writeByte (0);
                return wellFormed (static_cast<const char*> (text.getData()));
            }

            case markerBinary:
            {
                // The size is capped at what remains, so a huge claimed size never allocates more
                // than the input holds.
                const auto size = juce::jmin ((juce::int64) numBytes - 1, input.getNumBytesRemaining());
                juce::MemoryBlock block ((size_t) size);
                block.setSize ((size_t) input.read (block.getData(), (int) size));
                return block;
            }

            case markerArray:
            {
                juce::Array<juce::var> elements;

                // The element count comes from the data and is not trusted: the loop also stops
                // when the bytes run out or the depth is exceeded.
                for (int i = input.readCompressedInt(); --i >= 0 && ! finished() && enter (depth + 1);)
                    elements.add (readValue (depth + 1));

                return elements;
            }

            default:
                // An unknown marker's payload is skipped by its stated size, so the next value
                // still starts in the right place.
                input.skipNextBytes (numBytes - 1);
                return {};
        }
    }

    juce::String readText()
    {
        juce::MemoryOutputStream text;

        // At the end of the data readByte yields 0, which ends the loop just as a terminator
        // would.
        for (char c = 1; c != 0;)
        {
            c = input.readByte();
            text.writeByte (c);
        }

        return wellFormed (static_cast<const char*> (text.getData()));
    }

    juce::ValueTree readTree (int depth)
    {
        const auto type = readText();

        // An empty type, as from data that has already ended, gives an invalid tree, which stops
        // the parent's child loop.
        if (type.isEmpty() || ! enter (depth))
            return {};

        juce::ValueTree tree (type);

        const int numProperties = input.readCompressedInt();

        // A negative count leaves the tree with no properties and no children.
        if (numProperties < 0)
            return tree;

        for (int i = 0; i < numProperties && ! finished(); ++i)
        {
            const auto name = readText();

            if (name.isNotEmpty())
                tree.setProperty (name, readValue (depth), nullptr);
        }

        const int numChildren = input.readCompressedInt();

        for (int i = 0; i < numChildren && ! tooDeep; ++i)
        {
            auto child = readTree (depth + 1);

            // A child that could not be read means the data ended or nested too deeply, so no
            // later siblings are read.
            if (! child.isValid())
                break;

            tree.appendChild (child, nullptr);
        }

        return tree;
    }
};
} // namespace

juce::ValueTree readStateTree (const void* data, size_t numBytes)
{
    // The stream reads the caller's bytes in place without copying them; they outlive the Reader
    // because it is local.
    Reader reader { { data, numBytes, false } };
    return reader.readTree (0);
}

} // namespace kestrova
