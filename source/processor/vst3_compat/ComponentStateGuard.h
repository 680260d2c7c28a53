#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrova
{

// JUCE's VST3 wrapper reads a restored component state with unchecked offsets and sizes: it finds
// the chunk inside VST 2 bank framing ("VstW", "CcnK", or, in JUCE 7.0.5, a "VST3" preset file
// that holds them), splits the chunk into the processor's tree and its own private data, and reads
// that private data with ValueTree::readFromData, which trusts every count. Damaged framing makes
// it read out of bounds; a damaged private tree crashes it or keeps it reading for ever. Where
// JUCE 8's wrapper cannot parse the framing (a chunk size of 0, or beyond the data), it reads the
// whole stream as one chunk, private data included.
//
// Given the bytes a host restores, this returns the component states to hand to the wrapper in
// their place, one setState call each, in order: one per non-empty chunk that JUCE 7.0.5's wrapper
// would load, ending before the first chunk that it could not even find safely, each framed as
// the wrapper itself writes states and with the chunk's private data rewritten by a reader that
// trusts no count. Both JUCE versions read exactly that chunk from such a state, so a project loads
// alike whichever JUCE built the module. Nothing is returned when no chunk can be found safely.
// The processor's own tree passes through untouched; its reader is bounded already.
std::vector<juce::MemoryBlock> guardComponentState (const void* data, size_t numBytes);

// JUCE 8's wrapper writes the program count of the bank around a saved component state as 1,
// where JUCE 7.0.5's writes 0; both wrappers ignore it when reading a chunk bank. This sets a
// wrapper-written state's count to 0, so that a project saves the same bytes whichever JUCE the
// module was built with. Other bytes are left as they are.
void writeBankProgramCountAsZero (juce::MemoryBlock& state);

} // namespace kestrova
