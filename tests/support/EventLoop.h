#pragma once

#include <functional>

namespace kestrova::test
{

// Runs the message loop until the condition holds or the time runs out; true if it held. The
// timeout only guards against a hang, it is not a timing requirement.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the message loop for a while, for things that only happen after a delay.
void pumpMessages (int milliseconds);

} // namespace kestrova::test
