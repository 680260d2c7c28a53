#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// What the render command asks of the operating system, for Linux and Windows in one place.
namespace kestrova
{

// The processor cores this process may run on, which a container, taskset or affinity mask can
// narrow; at least one.
int availableCores();

// A key of an existing file that every name of it shares, through "..", symbolic links or hard
// links: its device (volume) and file number. Empty when the file cannot be opened.
std::optional<std::string> fileSystemIdentity (const juce::File& file);

// True when standard error is a terminal (a console on Windows), where progress can be drawn.
bool standardErrorIsTerminal();

// The program's arguments as the user typed them. On Windows they are read in UTF-16 from the
// system, since argv holds them in the ANSI code page, and the console is switched to UTF-8 output.
juce::StringArray commandLineArguments (int argc, char* argv[]);

} // namespace kestrova
