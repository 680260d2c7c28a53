/*
 * On Linux, drives JUCE's message handling from the host's main loop. JUCE's file descriptors are
 * registered with the host, and onFd runs JUCE's callback for whichever one the host reports.
 * While serveWithTimer has switched it on, a 20 ms host timer runs every descriptor's callback
 * whether or not it is ready. attachTo gives null unless the host offers both extensions with all
 * four functions.
 */
#include "ClapEventLoop.h"

namespace kestrova
{

#if JUCE_LINUX

namespace
{
// Often enough for smooth slider drags and repaints.
constexpr uint32_t servicePeriodMs = 20;
} // namespace

std::unique_ptr<ClapEventLoop> ClapEventLoop::attachTo (const clap_host_t* host)
{
    const auto* fds = static_cast<const clap_host_posix_fd_support_t*> (host->get_extension (host, CLAP_EXT_POSIX_FD_SUPPORT));
    const auto* timers = static_cast<const clap_host_timer_support_t*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));

    if (fds == nullptr || fds->register_fd == nullptr || fds->unregister_fd == nullptr
        || timers == nullptr || timers->register_timer == nullptr || timers->unregister_timer == nullptr)
        return nullptr;

    return std::unique_ptr<ClapEventLoop> (new ClapEventLoop (host, fds, timers));
}

ClapEventLoop::ClapEventLoop (const clap_host_t* hostToUse, const clap_host_posix_fd_support_t* fds,
                              const clap_host_timer_support_t* timers)
    : host (hostToUse), hostFds (fds), hostTimers (timers)
{
    // Makes the host's calling thread JUCE's message thread, so message-thread checks pass on it.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    registerJuceFds();
}

ClapEventLoop::~ClapEventLoop()
{
    // Stops listening first, so that no change notice registers descriptors again while they are
    // being removed.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    unregisterFds();
    serveWithTimer (false);
}

void ClapEventLoop::serveWithTimer (bool shouldServe)
{
    if (shouldServe && timerId == CLAP_INVALID_ID)
    {
        // On failure the ID stays invalid, so a later call can try again.
        if (! hostTimers->register_timer (host, servicePeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;
    }
    else if (! shouldServe && timerId != CLAP_INVALID_ID)
    {
        hostTimers->unregister_timer (host, timerId);
        timerId = CLAP_INVALID_ID;
    }
}

void ClapEventLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapEventLoop::onTimer (clap_id timer)
{
    // Ignores any timer that is not this one.
    if (timer != timerId)
        return;

    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapEventLoop::fdCallbacksChanged()
{
    // The whole set is registered again instead of comparing the old and new sets.
    unregisterFds();
    registerJuceFds();
}

void ClapEventLoop::registerJuceFds()
{
    // Only descriptors the host accepted are remembered, so unregisterFds never removes one the
    // host refused.
    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (hostFds->register_fd (host, fd, CLAP_POSIX_FD_READ))
            registeredFds.push_back (fd);
}

void ClapEventLoop::unregisterFds()
{
    for (const auto fd : registeredFds)
        hostFds->unregister_fd (host, fd);

    registeredFds.clear();
}

#endif

} // namespace kestrova
