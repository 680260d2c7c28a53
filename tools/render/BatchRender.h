#pragma once

#include "RenderCommand.h"

namespace kestrova
{

// One file of a batch and where its output goes.
struct BatchFile
{
    juce::File input, output;
};

struct BatchPlan
{
    std::vector<BatchFile> files;
    juce::String error;   // empty when the batch can start
};

// Lists the batch's files, a folder standing for its audio files, and names each output in the
// output folder after its input. Refused before anything is written: an input given twice, an
// output that would replace an input, two inputs whose outputs would share one name, a folder
// without audio files.
BatchPlan planBatch (const RenderOptions& options);

// Renders every file of the batch, as many at once as `options.jobs` says, each through a
// processor of its own exactly as the single-file form would; a file that fails is reported
// and the others go on. Returns 0 when every file was rendered.
int renderBatch (const RenderOptions& options, const Console& console);

} // namespace kestrova
