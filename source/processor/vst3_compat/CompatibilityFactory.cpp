// The module's VST3 factory. JUCE 7.0.5's wrapper registers the audio module and the edit
// controller but no plug-in compatibility class, which hosts read to map saved projects of a
// VST 2 version onto this plug-in. JUCE 8 registers one under the same class ID, but its JSON
// differs (letter case, and "[]" unless the processor lists the classes it replaces), and saved
// projects must see the same bytes whichever JUCE built the module. The build
// (cmake/KestrovaPlugin.cmake) renames the wrapper's exported GetPluginFactory to
// JuceGetPluginFactory, in the wrapper's translation unit only; the factory exported here answers
// for JUCE's other classes by forwarding and puts its own compatibility class after them.
// The audio module it hands out guards its component state (GuardedComponent.h).

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop
#include "GuardedComponent.h"
#include "IPluginCompatibility.h"
#include "RefCounted.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API JuceGetPluginFactory();

namespace kestrova
{
DEF_CLASS_IID (IPluginCompatibility)

namespace
{
using namespace Steinberg;

const TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

constexpr auto compatibilityCategory = "Plugin Compatibility Class";

// Turns a copy of the audio module's extended description into the compatibility class's.
template <typename ClassInfo>
void describeCompatibilityClass (ClassInfo& own)
{
    std::strcpy (own.category, compatibilityCategory);
    own.classFlags = 0;
    own.subCategories[0] = 0;
}

// A class ID as hosts write it: 32 upper-case hexadecimal digits, the same on every system,
// though Windows keeps a TUID's first three fields in COM's little-endian byte order.
std::string toHex (const TUID id)
{
    char8 text[33] {};
    FUID::fromTUID (id).toString (text);
    return text;
}

// Names the audio module as the replacement of the VST 2 plug-in whose ID it carries: with the
// VST 2 replacement enabled, JUCE derives the module's class ID from that plug-in's ID.
class PluginCompatibility final : public RefCounted<IPluginCompatibility>
{
public:
    explicit PluginCompatibility (const TUID audioModuleClassId)
        : json ("[{\"New\": \"" + toHex (audioModuleClassId) + "\", \"Old\": [\"" + toHex (audioModuleClassId) + "\"]}]")
    {
    }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        QUERY_INTERFACE (queried, obj, FUnknown::iid, IPluginCompatibility)
        QUERY_INTERFACE (queried, obj, IPluginCompatibility::iid, IPluginCompatibility)
        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        const auto size = static_cast<int32> (json.size());
        int32 written = 0;

        if (stream->write (json.data(), size, &written) != kResultOk || written != size)
            return kResultFalse;

        return kResultOk;
    }

private:
    std::string json;
};

class CompatibilityFactory final : public RefCounted<IPluginFactory3>
{
public:
    // Holds the one reference to JUCE's factory that JuceGetPluginFactory hands out.
    CompatibilityFactory()
    {
        auto* juceFactoryBase = JuceGetPluginFactory();
        juceFactoryBase->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&juceFactory));
        juceFactoryBase->release();

        // Which classes JUCE registers is read from its list rather than assumed from its
        // version: JUCE 7.0.5 lists two, JUCE 8 a compatibility class as well.
        for (int32 index = 0; index < juceFactory->countClasses(); ++index)
        {
            PClassInfo info;

            if (juceFactory->getClassInfo (index, &info) == kResultOk
                && std::strcmp (info.category, compatibilityCategory) != 0)
                juceClasses.push_back (index);
        }

        PClassInfo2 audioModule;
        juceFactory->getClassInfo2 (juceClasses.front(), &audioModule);
        std::memcpy (audioModuleClassId, audioModule.cid, sizeof (TUID));
    }

    ~CompatibilityFactory() override
    {
        juceFactory->release();
        instance = nullptr;
    }

    static CompatibilityFactory* instance;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        QUERY_INTERFACE (queried, obj, FUnknown::iid, IPluginFactory3)
        QUERY_INTERFACE (queried, obj, IPluginFactory::iid, IPluginFactory3)
        QUERY_INTERFACE (queried, obj, IPluginFactory2::iid, IPluginFactory3)
        QUERY_INTERFACE (queried, obj, IPluginFactory3::iid, IPluginFactory3)
        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        return juceFactory->getFactoryInfo (info);
    }

    int32 PLUGIN_API countClasses() override
    {
        return numJuceClasses() + 1;
    }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return answer (index, info, &IPluginFactory::getClassInfo,
                       [] (PClassInfo& own) { std::strcpy (own.category, compatibilityCategory); });
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return answer (index, info, &IPluginFactory2::getClassInfo2,
                       describeCompatibilityClass<PClassInfo2>);
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return answer (index, info, &IPluginFactory3::getClassInfoUnicode,
                       describeCompatibilityClass<PClassInfoW>);
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (cid != nullptr && FUnknownPrivate::iidEqual (cid, audioModuleClassId))
            return createGuardedComponent (*juceFactory, cid, interfaceId, obj);

        if (cid == nullptr || ! FUnknownPrivate::iidEqual (cid, compatibilityClassId))
            return juceFactory->createInstance (cid, interfaceId, obj);

        if (interfaceId == nullptr || obj == nullptr)
            return kInvalidArgument;

        auto* compatibility = new PluginCompatibility (audioModuleClassId);
        const auto result = compatibility->queryInterface (interfaceId, obj);
        compatibility->release();
        return result;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return juceFactory->setHostContext (context);
    }

private:
    int32 numJuceClasses() const { return static_cast<int32> (juceClasses.size()); }

    // JUCE's classes come first and are answered by JUCE, which does not check the index. The
    // compatibility class starts from the audio module's description (name, vendor, versions).
    template <typename Info, typename JuceQuery, typename Adjust>
    tresult answer (int32 index, Info* info, JuceQuery query, Adjust adjust)
    {
        if (info == nullptr || index < 0 || index > numJuceClasses())
            return kInvalidArgument;

        if (index < numJuceClasses())
            return (juceFactory->*query) (juceClasses[static_cast<size_t> (index)], info);

        const auto result = (juceFactory->*query) (juceClasses.front(), info);

        if (result == kResultOk)
        {
            std::memcpy (info->cid, compatibilityClassId, sizeof (TUID));
            adjust (*info);
        }

        return result;
    }

    IPluginFactory3* juceFactory = nullptr;
    // JUCE's indices of its audio module and edit controller, in its order; not its own
    // compatibility class, whose ID ours takes over.
    std::vector<int32> juceClasses;
    TUID audioModuleClassId {};
};

CompatibilityFactory* CompatibilityFactory::instance = nullptr;
} // namespace
} // namespace kestrova

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using kestrova::CompatibilityFactory;

    if (CompatibilityFactory::instance == nullptr)
        CompatibilityFactory::instance = new CompatibilityFactory();
    else
        CompatibilityFactory::instance->addRef();

    return CompatibilityFactory::instance;
}
