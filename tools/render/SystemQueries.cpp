/*
 * Answers the render command's operating-system questions, with a Windows implementation and a
 * POSIX one chosen at compile time; the functions keep no state.
 */
#include "SystemQueries.h"

#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
 #include <io.h>
 #include <cstdio>
#else
 #include <sched.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kestrova
{

#if JUCE_WINDOWS

int availableCores()
{
    DWORD_PTR processMask = 0, systemMask = 0;

    // One mask bit per core the process may use; a failed call or an empty mask falls back to the
    // hardware count.
    if (GetProcessAffinityMask (GetCurrentProcess(), &processMask, &systemMask) && processMask != 0)
        return __builtin_popcountll (static_cast<unsigned long long> (processMask));

    // hardware_concurrency returns 0 when it cannot tell, hence the floor of 1.
    return juce::jmax (1, static_cast<int> (std::thread::hardware_concurrency()));
}

std::optional<std::string> fileSystemIdentity (const juce::File& file)
{
    // Opening with no access rights reads the file's information without locking it; folders
    // need the backup-semantics flag.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION information {};
    const auto known = GetFileInformationByHandle (handle, &information) != 0;
    // The handle is closed before the result is checked, so it is released on both paths.
    CloseHandle (handle);

    if (! known)
        return std::nullopt;

    // The volume serial number and the 64-bit file index together form the key.
    const auto index = (static_cast<unsigned long long> (information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return std::to_string (information.dwVolumeSerialNumber) + ":" + std::to_string (index);
}

bool standardErrorIsTerminal()
{
    return _isatty (_fileno (stderr)) != 0;
}

juce::StringArray commandLineArguments (int, char*[])
{
    SetConsoleOutputCP (CP_UTF8);

    juce::StringArray arguments;
    int count = 0;

    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        // Starts at 1 to skip the program's own name, as the POSIX branch does.
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        // CommandLineToArgvW returns one block that LocalFree releases.
        LocalFree (wide);
    }

    return arguments;
}

#else

int availableCores()
{
    cpu_set_t cores;

    // pid 0 asks about the calling thread; CPU_COUNT counts the cores set in its mask.
    if (sched_getaffinity (0, sizeof (cores), &cores) == 0)
        return juce::jmax (1, CPU_COUNT (&cores));

    return juce::jmax (1, static_cast<int> (std::thread::hardware_concurrency()));
}

std::optional<std::string> fileSystemIdentity (const juce::File& file)
{
    // stat follows symbolic links, so a link yields the device and inode of its target.
    if (struct stat status {}; stat (file.getFullPathName().toRawUTF8(), &status) == 0)
        return std::to_string (status.st_dev) + ":" + std::to_string (status.st_ino);

    return std::nullopt;
}

bool standardErrorIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return arguments;
}

#endif

} // namespace kestrova
