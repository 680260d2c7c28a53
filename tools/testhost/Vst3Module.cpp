/*
 * Opens a VST3 bundle's binary the way a host does and queries its factory. The constructor loads
 * the library, checks for the module entry and GetPluginFactory, calls the entry, then takes the
 * factory and whichever IPluginFactory2 and IPluginFactory3 interfaces it offers; each failure
 * stops there and leaves its reason in `error`. The destructor releases those references before
 * calling the module exit, and the library is unloaded afterwards as its member is destroyed.
 * Query methods return nothing when the factory or an interface is absent.
 */
#include "Vst3Module.h"
#include "processor/vst3_compat/IPluginCompatibility.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ibstream.h>
#pragma GCC diagnostic pop

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <sys/utsname.h>
#endif

namespace kestrova
{
using namespace Steinberg;

// Defines the IPluginCompatibility interface id in this unit, so that its iid can be passed to
// createInstance.
DEF_CLASS_IID (IPluginCompatibility)

namespace
{
// Collects what is written to it and supports nothing else, like the stream of a strict
// validator: a plug-in that reads, seeks or asks for the position fails here.
class WriteOnlyStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        QUERY_INTERFACE (queried, obj, FUnknown::iid, IBStream)
        QUERY_INTERFACE (queried, obj, IBStream::iid, IBStream)
        *obj = nullptr;
        // Any other interface is refused, with `obj` cleared.
        return kNoInterface;
    }

    // Lives on the caller's stack; the counts only need to stay consistent.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void*, int32, int32*) override { return kNotImplemented; }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArgument;

        // Appends the raw bytes, zeros included, and always reports the whole count as written.
        text.append (static_cast<const char*> (buffer), static_cast<size_t> (numBytes));

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell (int64*) override { return kNotImplemented; }

    std::string text;
};

template <typename Interface>
Interface* queryFactory (IPluginFactory& factory)
{
    Interface* result = nullptr;

    // A successful queryInterface adds a reference, which the module holds until its destructor
    // releases it; a factory without the interface gives null.
    if (factory.queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        return nullptr;

    return result;
}

// Shared by the three class-info getters: the factory version and its getter are parameters, and a
// null factory, as when that version is not offered, gives nothing.
template <typename Info, typename Factory>
std::optional<Info> queryClass (Factory* factory, tresult (PLUGIN_API Factory::*query) (int32, Info*), int index)
{
    Info info {};

    if (factory == nullptr || (factory->*query) (index, &info) != kResultOk)
        return std::nullopt;

    return info;
}
} // namespace

#if JUCE_WINDOWS
const char* const moduleEntryName = "InitDll";
const char* const moduleExitName = "ExitDll";
#else
const char* const moduleEntryName = "ModuleEntry";
const char* const moduleExitName = "ModuleExit";
#endif

Vst3Module::Vst3Module (const std::string& bundlePath)
    : library (vst3BinaryPath (bundlePath))
{
    if (! library.isLoaded())
    {
        error = "cannot open " + vst3BinaryPath (bundlePath) + ": " + library.getError();
        return;
    }

    using FactoryFunction = IPluginFactory* (PLUGIN_API*) ();
    const auto getPluginFactory = reinterpret_cast<FactoryFunction> (findExport ("GetPluginFactory"));

    // Both exports are checked before the entry is called, so failing here leaves `entered` false
    // and the destructor calls no exit.
    if (findExport (moduleEntryName) == nullptr || getPluginFactory == nullptr)
    {
        error = std::string ("the module does not export ") + moduleEntryName + " and GetPluginFactory";
        return;
    }

#if JUCE_WINDOWS
    entered = reinterpret_cast<bool (*)()> (findExport (moduleEntryName))();
#else
    // Outside Windows the entry receives the library's native handle.
    entered = reinterpret_cast<bool (*) (void*)> (findExport (moduleEntryName)) (library.getNativeHandle());
#endif

    if (! entered)
    {
        error = std::string (moduleEntryName) + " failed";
        return;
    }

    // Asked for only after the entry succeeded.
    factory = getPluginFactory();

    if (factory == nullptr)
    {
        error = "GetPluginFactory returned no factory";
        return;
    }

    factory2 = queryFactory<IPluginFactory2> (*factory);
    factory3 = queryFactory<IPluginFactory3> (*factory);
}

Vst3Module::~Vst3Module()
{
    // Released newest first, and all before the module exit below, while the module's code is
    // still loaded.
    for (FUnknown* held : { static_cast<FUnknown*> (factory3), static_cast<FUnknown*> (factory2), static_cast<FUnknown*> (factory) })
        if (held != nullptr)
            held->release();

    if (entered)
        if (const auto moduleExit = reinterpret_cast<bool (*)()> (findExport (moduleExitName)))
            moduleExit();
}

bool Vst3Module::isLoaded() const
{
    // True only once a factory was obtained, not merely when the library loaded.
    return factory != nullptr;
}

const std::string& Vst3Module::getError() const
{
    return error;
}

void* Vst3Module::findExport (const char* name) const
{
    return library.findExport (name);
}

std::optional<PFactoryInfo> Vst3Module::getFactoryInfo() const
{
    PFactoryInfo info {};

    if (factory == nullptr || factory->getFactoryInfo (&info) != kResultOk)
        return std::nullopt;

    return info;
}

int Vst3Module::countClasses() const
{
    return factory != nullptr ? factory->countClasses() : 0;
}

std::optional<PClassInfo> Vst3Module::getClassInfo (int index) const
{
    return queryClass (factory, &IPluginFactory::getClassInfo, index);
}

std::optional<PClassInfo2> Vst3Module::getClassInfo2 (int index) const
{
    return queryClass (factory2, &IPluginFactory2::getClassInfo2, index);
}

std::optional<PClassInfoW> Vst3Module::getClassInfoUnicode (int index) const
{
    return queryClass (factory3, &IPluginFactory3::getClassInfoUnicode, index);
}

std::optional<std::string> Vst3Module::getCompatibilityJson (const TUID classId) const
{
    IPluginCompatibility* compatibility = nullptr;

    // The instance is created for the given class and asked directly for IPluginCompatibility; its
    // reference is released once the JSON is written.
    if (factory == nullptr
        || factory->createInstance (classId, IPluginCompatibility::iid, reinterpret_cast<void**> (&compatibility)) != kResultOk
        || compatibility == nullptr)
        return std::nullopt;

    // The stream stays on this stack for the whole call, which its fixed reference counts allow.
    WriteOnlyStream stream;
    const auto result = compatibility->getCompatibilityJSON (&stream);
    compatibility->release();

    if (result != kResultOk)
        return std::nullopt;

    return stream.text;
}

std::string vst3BinaryPath (const std::string& bundlePath)
{
    const auto bundle = juce::File (juce::String::fromUTF8 (bundlePath.c_str()));

#if JUCE_WINDOWS
    const auto binary = juce::String ("x86_64-win/") + bundle.getFileName();
#else
    utsname system {};
    uname (&system);
    // The folder comes from the machine name, so Foo.vst3 on an x86_64 system maps to
    // Foo.vst3/Contents/x86_64-linux/Foo.so; on Windows the binary keeps the bundle's own file
    // name.
    const auto binary = juce::String (system.machine) + "-linux/" + bundle.getFileNameWithoutExtension() + ".so";
#endif

    return bundle.getChildFile ("Contents").getChildFile (binary).getFullPathName().toStdString();
}

std::string toHexString (const TUID id)
{
    // Room for 32 hex digits and a terminating null.
    char8 text[33] {};
    FUID::fromTUID (id).toString (text);
    return text;
}

std::array<char, 16> tuidFromHexString (const std::string& hex)
{
    FUID id;
    id.fromString (hex.c_str());
    std::array<char, 16> tuid {};
    id.toTUID (tuid.data());
    return tuid;
}

std::string toUtf8 (const char16* text)
{
    // Reads up to the null terminator, treating the SDK's char16 units as JUCE's UTF-16 units.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
        .toStdString();
}

} // namespace kestrova
