#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>

namespace kestrova
{

// The reference counting of a VST3 object made of our own interfaces: it starts with the one
// reference its creator hands on and deletes itself when the last is released. One addRef and one
// release serve every interface listed.
template <typename... Interfaces>
class RefCounted : public Interfaces...
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return remaining;
    }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<Steinberg::uint32> refCount { 1 };
};

} // namespace kestrova
