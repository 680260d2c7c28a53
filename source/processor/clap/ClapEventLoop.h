#pragma once

#include "ClapExtensions.h"
#include "../JuceCompat.h"

#include <clap/ext/timer-support.h>

#include <memory>
#include <vector>

namespace kestrova
{

#if JUCE_LINUX

// JUCE's message loop inside a CLAP host's own main loop on Linux. JUCE's file descriptors (its
// message queue, the X display once the editor opens) are registered with the host's
// posix-fd-support and served when the host reports them readable. While an editor is open, a
// timer of the host's serves them all as well, in case the host reports a descriptor late; with
// none open, the instance costs the host's main loop nothing until a descriptor wakes it. The
// host's main thread becomes JUCE's message thread.
class ClapEventLoop : private juce::LinuxEventLoopInternal::Listener
{
public:
    // Nothing when the host lacks posix-fd-support or timer-support. [main-thread]
    static std::unique_ptr<ClapEventLoop> attachTo (const clap_host_t* host);
    ~ClapEventLoop() override;

    // [main-thread]
    void onFd (int fd);
    void onTimer (clap_id timer);
    void serveWithTimer (bool shouldServe);

private:
    ClapEventLoop (const clap_host_t* host, const clap_host_posix_fd_support_t* fds, const clap_host_timer_support_t* timers);

    void fdCallbacksChanged() override;
    void registerJuceFds();
    void unregisterFds();

    const clap_host_t* const host;
    const clap_host_posix_fd_support_t* const hostFds;
    const clap_host_timer_support_t* const hostTimers;
    std::vector<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;
};

#endif

} // namespace kestrova
