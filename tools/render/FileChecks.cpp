/*
 * Checks output paths before any work starts and tells whether two names lead to one file, which
 * FileRender uses to refuse writing over an input.
 */
#include "FileChecks.h"

#include "SystemQueries.h"

#include <filesystem>

namespace kestrova
{

juce::String quotedPath (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// The checks run in a fixed order and stop at the first problem, so a folder path is reported as a
// folder before its extension is looked at.
juce::String checkOutputPath (const juce::File& file, const juce::StringArray& extensions)
{
    if (file.isDirectory())
        return quotedPath (file) + " is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "the folder of " + quotedPath (file) + " does not exist";

    // hasFileExtension takes a semicolon-separated list, so any one of the format's extensions is
    // accepted.
    if (! file.hasFileExtension (extensions.joinIntoString (";")))
        return quotedPath (file) + " should end in " + extensions.joinIntoString (" or ");

    if (file.exists() && ! file.hasWriteAccess())
        return quotedPath (file) + " is read-only";

    return {};
}

std::string fileIdentity (const juce::File& file)
{
    if (const auto identity = fileSystemIdentity (file))
        return "inode " + *identity;

    // UTF-8 both ways: Windows' narrow paths are in the ANSI code page, which may lack a name's letters.
    const auto path = file.getFullPathName().toStdString();
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical (std::filesystem::u8path (path), error);
    // The "inode " and "path " prefixes keep the two kinds of key from ever matching each other. A
    // path that cannot be resolved falls back to the path as given.
    return "path " + (error ? path : resolved.u8string());
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return fileIdentity (a) == fileIdentity (b);
}

} // namespace kestrova
