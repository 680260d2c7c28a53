#pragma once

// What the tests that set up the built VST3 bundle as a host does share: the host's context and
// queries for the interfaces of a plug-in's objects.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/funknown.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#pragma GCC diagnostic pop

namespace kestrova
{
// The object's implementation of the interface, or nullptr.
template <typename Interface>
Interface* queryFrom (Steinberg::FUnknown* object)
{
    Interface* result = nullptr;
    object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return result;
}

// One context for every plug-in object that a test creates, as a host has.
inline Steinberg::Vst::IHostApplication* hostApplication()
{
    static Steinberg::Vst::HostApplication context;
    return &context;
}
} // namespace kestrova
