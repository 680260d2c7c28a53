#pragma once

#include <string>

namespace kestrova
{

// A shared library (a Linux shared object or a Windows DLL) loaded as a host loads a plug-in's
// module: resolved at once, its symbols kept to itself. Unloaded when destroyed.
class SharedLibrary
{
public:
    explicit SharedLibrary (const std::string& path);
    ~SharedLibrary();

    SharedLibrary (const SharedLibrary&) = delete;
    SharedLibrary& operator= (const SharedLibrary&) = delete;

    bool isLoaded() const { return handle != nullptr; }

    // Why loading failed, in the system's words.
    const std::string& getError() const { return error; }

    // The address of an exported symbol, or nullptr when the library does not export it.
    void* findExport (const char* name) const;

    // What the module's entry point receives: the system's handle of the library.
    void* getNativeHandle() const { return handle; }

private:
    void* handle = nullptr;
    std::string error;
};

} // namespace kestrova
