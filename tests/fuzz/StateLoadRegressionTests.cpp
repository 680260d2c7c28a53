// Every input that ever broke a rule of StateLoadCheck.h under the state fuzzer, and the fuzzer's
// seeds, loaded again in plain builds.

#include "../support/BuildPaths.h"
#include "StateLoadCheck.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace kestrova
{
namespace
{
std::vector<juce::File> inputsIn (const char* folder)
{
    auto files = juce::File (folder).findChildFiles (juce::File::findFiles, false);
    std::sort (files.begin(), files.end());
    return { files.begin(), files.end() };
}

class StateLoadInput : public testing::TestWithParam<juce::File>
{
};

TEST_P (StateLoadInput, KeepsEveryRule)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (GetParam().loadFileAsData (bytes));
    EXPECT_EQ (brokenRuleAfterLoading (bytes.getData(), bytes.getSize()), "");
}

// Test names from file names, which hold nothing but letters, digits and hyphens.
std::string nameOf (const testing::TestParamInfo<juce::File>& info)
{
    return info.param.getFileNameWithoutExtension().removeCharacters ("-").toStdString();
}

INSTANTIATE_TEST_SUITE_P (Regressions, StateLoadInput, testing::ValuesIn (inputsIn (kestrova::build::stateRegressionsDir)), nameOf);
INSTANTIATE_TEST_SUITE_P (Seeds, StateLoadInput, testing::ValuesIn (inputsIn (kestrova::build::stateSeedsDir)), nameOf);

} // namespace
} // namespace kestrova
