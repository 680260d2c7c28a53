#pragma once

#include "processor/VexalProcessor.h"

namespace kestrova::test
{
// Sets a parameter to a value in its own units as a host does: through its normalised value.
inline void setPlain (VexalProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace kestrova::test
