#include "RenderCommand.h"
#include "SystemQueries.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Renders audio files through the Kestrova processor; --help lists the arguments.
int main (int argc, char* argv[])
{
    // The processor's parameter container needs JUCE's message thread, as in a host.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    return kestrova::runRenderCommandLine (kestrova::commandLineArguments (argc, argv),
                                           juce::File::getCurrentWorkingDirectory(),
                                           { std::cout, std::cerr, kestrova::standardErrorIsTerminal() });
}
