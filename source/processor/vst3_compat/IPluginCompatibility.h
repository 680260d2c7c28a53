#pragma once

// The VST3 interface through which a plug-in tells hosts which classes its own classes replace.
// Declared here because the VST3 interface headers that come with JUCE 7.0.5 predate it. Each
// binary that uses it also needs DEF_CLASS_IID (IPluginCompatibility) in one translation unit.
// It stays outside an anonymous namespace, so that a host-side compiler cannot conclude that no
// implementation exists and devirtualise a call into a trap.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/funknown.h>
#pragma GCC diagnostic pop

namespace kestrova
{

class IPluginCompatibility : public Steinberg::FUnknown
{
public:
    // Writes UTF-8 JSON naming, for each class of the factory, the classes it replaces.
    virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace kestrova
