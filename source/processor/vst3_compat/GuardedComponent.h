#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

namespace kestrova
{

// Creates JUCE's audio module through JUCE's factory and hands the host a stand-in for it that
// answers every VST3 interface of the module by forwarding, except that a component state the
// host restores goes through guardComponentState before JUCE reads any of it.
Steinberg::tresult createGuardedComponent (Steinberg::IPluginFactory& juceFactory,
                                           Steinberg::FIDString classId,
                                           Steinberg::FIDString interfaceId,
                                           void** obj);

} // namespace kestrova
