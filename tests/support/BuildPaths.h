#pragma once

// Where this build's plug-ins and outputs are and where the tree's test data is. A test program
// gets these paths from one small source generated for it (kestrova_build_paths in
// tests/CMakeLists.txt), so that no other source holds the path of a clone or build folder: they
// compile the same in every clone, and ccache finds them again. A program defines only the paths
// it uses.
namespace kestrova::build
{
extern const char* const vst3Bundle;
extern const char* const vst3PresetsDir;
extern const char* const lv2Bundle;
extern const char* const clapModule;
extern const char* const savedStatesDir;
extern const char* const testOutputDir;
extern const char* const goldenDir;
extern const char* const docsDir;
extern const char* const buildDocsDir;
extern const char* const stateSeedsDir;
extern const char* const stateRegressionsDir;
} // namespace kestrova::build
