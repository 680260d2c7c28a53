/*
 * Wraps the platform loader, LoadLibraryW on Windows and dlopen elsewhere. A failed load leaves
 * the handle null with the reason in `error`, and findExport and the destructor then do nothing.
 */
#include "SharedLibrary.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace kestrova
{

#if JUCE_WINDOWS

SharedLibrary::SharedLibrary (const std::string& path)
{
    // The UTF-8 path is widened for the wide-character loader, so that non-ASCII paths open.
    const auto widePath = juce::String::fromUTF8 (path.c_str());
    handle = LoadLibraryW (widePath.toWideCharPointer());

    if (handle == nullptr)
        error = "error " + std::to_string (GetLastError());
}

SharedLibrary::~SharedLibrary()
{
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
}

void* SharedLibrary::findExport (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)) : nullptr;
}

#else

SharedLibrary::SharedLibrary (const std::string& path)
{
    // RTLD_NOW resolves every symbol while loading, and RTLD_LOCAL keeps the library's symbols
    // from libraries loaded later.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        error = dlerror();
}

SharedLibrary::~SharedLibrary()
{
    if (handle != nullptr)
        dlclose (handle);
}

void* SharedLibrary::findExport (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

#endif

} // namespace kestrova
