#pragma once

#include "../ParameterLayout.h"

#include <clap/id.h>

#include <array>

namespace kestrova
{

// Kestrova's identity towards CLAP hosts. Hosts store the plug-in ID and the parameter IDs in
// saved projects and automation, so none of them ever changes.
namespace clapIdentity
{
inline constexpr const char* pluginId = "audio.kestrova.kestrova";

struct Parameter
{
    clap_id id;
    const char* processorId;
};

// In the order hosts list them, which is the processor's order.
inline constexpr std::array<Parameter, 6> parameters { {
    { 1, parameterIds::bassAmount },
    { 2, parameterIds::lowCrossover },
    { 3, parameterIds::midAmount },
    { 4, parameterIds::highCrossover },
    { 5, parameterIds::trebleAmount },
    { 6, parameterIds::sensitivity },
} };
} // namespace clapIdentity

} // namespace kestrova
