#pragma once

#include "CommandLine.h"

#include <ostream>

namespace kestrova
{

// Where the command reports: listings and the closing summary go to `out`; errors, warnings and
// the progress bar go to `err`.
struct Console
{
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false;   // set when `err` is a terminal
};

// Runs the command as parsed: a render of one file or of a batch, the parameter list, the demo
// clip, the help text or the version. Returns 0 on success; on failure it reports why on `err`
// and returns 1, leaving no file behind for what failed.
int runRenderCommand (const RenderOptions& options, const Console& console);

// Parses the arguments after the program name and runs them; a command line that cannot be
// understood is reported on `err` and returns 2. Relative paths start at `workingDirectory`.
int runRenderCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory,
                          const Console& console);

} // namespace kestrova
