#pragma once

#include <cstddef>
#include <string>

namespace kestrova
{

// Loads the bytes into a fresh VexalProcessor with setStateInformation and checks what must hold
// after any load: every parameter finite, in its range and on its step, with the processor's
// cached copy equal; an audio block finite; a save that loads back to the same values. Returns
// the first rule broken, or an empty string. Call on JUCE's message thread.
std::string brokenRuleAfterLoading (const void* data, size_t size);

} // namespace kestrova
