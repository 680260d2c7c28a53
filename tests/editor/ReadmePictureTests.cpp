#include "EditorHarness.h"
#include "processor/FactoryPresets.h"
#include "support/ReadmePicture.h"

#include <gtest/gtest.h>

using kestrova::test::ReadmePicture;

namespace
{
// The editor as a producer sees it after choosing the "Drum Bus" preset, drawn from its window.
TEST (ReadmePictures, EditorPictureIsCurrent)
{
    kestrova::VexalProcessor processor;
    for (const auto& [id, value] : kestrova::findFactoryPreset ("Drum Bus")->values())
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    kestrova::test::OpenEditor editor (processor);
    // The controls follow the parameters on the message thread.
    kestrova::test::pumpMessages (300);
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds());

    const auto problem = ReadmePicture::compare ("editor.png", picture);
    if (! ReadmePicture::madeHere())
        GTEST_SKIP() << "the README's pictures are made with JUCE 7 on Linux by GCC; here editor.png is only made";
    EXPECT_EQ (problem, "");
}
} // namespace
