#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

// Renders audio files through the Kestrova processor; --help lists the arguments.
int main (int argc, char* argv[])
{
    // The processor's parameter container needs JUCE's message thread, as in a host.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return kestrova::runRenderCommandLine (arguments, juce::File::getCurrentWorkingDirectory(),
                                           { std::cout, std::cerr, isatty (STDERR_FILENO) != 0 });
}
