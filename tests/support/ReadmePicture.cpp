/*
 * Checks a picture the programs make against the committed copy in the docs folder: madeHere says
 * whether this build can match pixels, and compare writes the fresh PNG into the build's docs
 * folder, then reports a missing or unreadable copy, a size change or a count of differing pixels.
 */
#include "ReadmePicture.h"

#include "BuildPaths.h"

namespace kestrova::test
{

bool ReadmePicture::madeHere()
{
#if JUCE_LINUX && JUCE_MAJOR_VERSION == 7 && ! defined(__clang__)
    // Only on Linux with JUCE 7 and a compiler other than Clang.
    return true;
#else
    return false;
#endif
}

juce::String ReadmePicture::compare (const juce::String& name, const juce::Image& made)
{
    const auto fresh = juce::File (kestrova::build::buildDocsDir).getChildFile (name);
    const auto committed = juce::File (kestrova::build::docsDir).getChildFile (name);

    fresh.getParentDirectory().createDirectory();
    // Deleted first because JUCE's FileOutputStream appends to an existing file; the inner block
    // closes the stream before comparing.
    fresh.deleteFile();
    {
        juce::FileOutputStream out (fresh);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (made, out))
            return "cannot write " + fresh.getFullPathName();
    }

    const auto update = " (to bring it up to date: cp '" + fresh.getFullPathName() + "' '"
                      + committed.getFullPathName() + "')";
    const auto kept = juce::ImageFileFormat::loadFrom (committed);
    if (! kept.isValid())
        return "docs/" + name + " is missing or not a picture" + update;
    if (kept.getBounds() != made.getBounds())
        return "docs/" + name + " is " + juce::String (kept.getWidth()) + " x " + juce::String (kept.getHeight())
             + ", the programs now make " + juce::String (made.getWidth()) + " x " + juce::String (made.getHeight())
             + update;

    const juce::Image::BitmapData keptPixels (kept, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData madePixels (made, juce::Image::BitmapData::readOnly);
    int differing = 0;
    // Every pixel is compared by colour, so a single differing pixel fails the check.
    for (int y = 0; y < made.getHeight(); ++y)
        for (int x = 0; x < made.getWidth(); ++x)
            differing += keptPixels.getPixelColour (x, y) != madePixels.getPixelColour (x, y) ? 1 : 0;

    if (differing > 0)
        return "docs/" + name + " differs from what the programs make now in " + juce::String (differing)
             + " pixels" + update;
    return {};
}

} // namespace kestrova::test
