#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrova
{

// JUCE 7.0.5's VST3 wrapper reads a restored component state with unchecked offsets and sizes: it
// finds the chunk inside VST 2 bank framing ("VstW", "CcnK", or a "VST3" preset file that holds
// them), splits the chunk into the processor's tree and its own private data, and reads that
// private data with ValueTree::readFromData, which trusts every count. Damaged framing makes it
// read out of bounds; a damaged private tree crashes it or keeps it reading for ever.
//
// Given the bytes a host restores, this returns the component states to hand to the wrapper in
// their place, one setState call each, in order:
// - the host's bytes, unchanged, when the wrapper reads every part of them safely;
// - otherwise one state per chunk that the wrapper would load, each framed as the wrapper itself
//   writes states, with the chunk's private data rewritten by a reader that trusts no count,
//   ending before the first chunk that the wrapper could not even find safely;
// - nothing when no chunk can be found safely.
// The processor's own tree passes through untouched; its reader is bounded already.
std::vector<juce::MemoryBlock> guardComponentState (const void* data, size_t numBytes);

// JUCE 8's wrapper writes the program count of the bank around a saved component state as 1,
// where JUCE 7.0.5's writes 0; both wrappers ignore it when reading a chunk bank. This sets a
// wrapper-written state's count to 0, so that a project saves the same bytes whichever JUCE the
// module was built with. Other bytes are left as they are.
void writeBankProgramCountAsZero (juce::MemoryBlock& state);

} // namespace kestrova
