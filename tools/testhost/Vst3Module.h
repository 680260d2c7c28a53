#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

#include "SharedLibrary.h"

#include <array>
#include <optional>
#include <string>

namespace kestrova
{

// A VST3 module opened the way a host scans one: the shared object (Linux) or DLL (Windows) inside
// the bundle is loaded, entered with the system's entry function, and asked for its factory and class descriptions through
// the VST3 interfaces alone. Nothing of the module is instantiated except what a caller asks for.
class Vst3Module
{
public:
    // Loads the module of a ".vst3" bundle; isLoaded() and getError() tell how it went.
    explicit Vst3Module (const std::string& bundlePath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool isLoaded() const;
    const std::string& getError() const;

    // The address of an exported symbol, or nullptr when the module does not export it.
    void* findExport (const char* name) const;

    std::optional<Steinberg::PFactoryInfo> getFactoryInfo() const;
    int countClasses() const;

    // The answers of IPluginFactory, IPluginFactory2 and IPluginFactory3 for one class index;
    // empty when the factory lacks the interface or rejects the index.
    std::optional<Steinberg::PClassInfo> getClassInfo (int index) const;
    std::optional<Steinberg::PClassInfo2> getClassInfo2 (int index) const;
    std::optional<Steinberg::PClassInfoW> getClassInfoUnicode (int index) const;

    // Creates the class and asks its IPluginCompatibility for the JSON it writes; empty when the
    // class cannot be created with that interface or the call fails.
    std::optional<std::string> getCompatibilityJson (const Steinberg::TUID classId) const;

private:
    SharedLibrary library;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::IPluginFactory2* factory2 = nullptr;
    Steinberg::IPluginFactory3* factory3 = nullptr;
    bool entered = false;
    std::string error;
};

// The module's entry and exit functions: ModuleEntry and ModuleExit on Linux, InitDll and ExitDll
// on Windows.
extern const char* const moduleEntryName;
extern const char* const moduleExitName;

// Where a ".vst3" bundle keeps its module: "Contents/<machine>-linux/<name>.so" on Linux,
// "Contents/x86_64-win/<name>.vst3" on Windows.
std::string vst3BinaryPath (const std::string& bundlePath);

// A class identifier as 32 upper-case hexadecimal digits, as hosts store it: the same on every
// system, though Windows keeps a TUID's first three fields in COM's little-endian byte order.
std::string toHexString (const Steinberg::TUID id);

// The TUID of this system for a class identifier given as 32 hexadecimal digits.
std::array<char, 16> tuidFromHexString (const std::string& hex);

// A zero-terminated UTF-16 string of the VST3 interfaces as UTF-8.
std::string toUtf8 (const Steinberg::char16* text);

} // namespace kestrova
