#include "FileChecks.h"

#include <filesystem>

#include <sys/stat.h>

namespace kestrova
{

juce::String quotedPath (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::String checkOutputPath (const juce::File& file, const juce::StringArray& extensions)
{
    if (file.isDirectory())
        return quotedPath (file) + " is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "the folder of " + quotedPath (file) + " does not exist";

    if (! file.hasFileExtension (extensions.joinIntoString (";")))
        return quotedPath (file) + " should end in " + extensions.joinIntoString (" or ");

    if (file.exists() && ! file.hasWriteAccess())
        return quotedPath (file) + " is read-only";

    return {};
}

std::string fileIdentity (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();

    if (struct stat status {}; stat (path.c_str(), &status) == 0)
        return "inode " + std::to_string (status.st_dev) + ":" + std::to_string (status.st_ino);

    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical (path, error);
    return "path " + (error ? path : resolved.string());
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return fileIdentity (a) == fileIdentity (b);
}

} // namespace kestrova
