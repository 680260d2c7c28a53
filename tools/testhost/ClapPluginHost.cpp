/*
 * Hosts one CLAP plug-in for tests: ClapModule loads the library and its factory, and
 * ClapPluginHost creates an instance through it, giving the plug-in a host table whose callbacks
 * find the host again through host_data. The order of use is construction, activate, any number of
 * process calls, then deactivate, which the destructor also does before destroying the instance.
 * Along the way the host records what the plug-in reports: parameter events, value rescans, flush
 * requests and the names of callbacks made off the main thread. runMainLoop stands in for an
 * application's event loop, serving timers and file descriptors, or the message queue on Windows.
 */
#include "ClapPluginHost.h"

#include "processor/clap/ClapExtensions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <poll.h>
#endif

namespace kestrova
{

ClapModule::ClapModule (const std::string& path) : library (path)
{
    // A library that fails to load keeps the loader's message and leaves entry and factory null.
    if (! library.isLoaded())
    {
        error = library.getError();
        return;
    }

    const auto* candidate = static_cast<const clap_plugin_entry_t*> (library.findExport ("clap_entry"));
    // The checks stop at the first failure; entry is set only after init succeeds, so the
    // destructor calls deinit only on an initialised entry.
    if (candidate == nullptr)
        error = "no clap_entry in " + path;
    else if (! clap_version_is_compatible (candidate->clap_version))
        error = "clap_entry speaks an unknown CLAP version";
    else if (! candidate->init (path.c_str()))
        error = "clap_entry's init refused " + path;
    else
        entry = candidate;

    if (entry != nullptr)
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    // A missing factory is reported, but entry stays set, so deinit still runs.
    if (entry != nullptr && factory == nullptr)
        error = "no plug-in factory";
}

ClapModule::~ClapModule()
{
    if (entry != nullptr)
        entry->deinit();
}

ClapEventList::ClapEventList()
{
    // ctx holds this object's address, which size and get cast back, so the list works only while
    // this object stays where it was built.
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) { return static_cast<uint32_t> (static_cast<const ClapEventList*> (l->ctx)->events.size()); };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
    {
        const auto& all = static_cast<const ClapEventList*> (l->ctx)->events;
        // An index past the end yields null instead of reading outside the vector.
        return index < all.size() ? &all[index].header : nullptr;
    };
}

void ClapEventList::addParameterValue (uint32_t frame, clap_id parameter, double value, uint16_t space)
{
    clap_event_param_value_t event {};
    event.header.size = sizeof (event);
    event.header.time = frame;
    event.header.space_id = space;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = parameter;
    // CLAP treats -1 in these fields as a wildcard, so the change applies to the parameter as a
    // whole.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    // Events are kept in the order added; nothing here sorts them by frame.
    events.push_back (event);
}

namespace
{
// Set while this thread is inside the plug-in's process call: the host's audio thread.
thread_local bool inProcess = false;

int64_t nowMs()
{
    // A steady clock, so timers ignore changes to the wall-clock time.
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ClapPluginHost& ClapPluginHost::from (const clap_host_t* h)
{
    // Every host callback receives the clap_host_t whose host_data the constructor set to this
    // object.
    return *static_cast<ClapPluginHost*> (h->host_data);
}

bool ClapPluginHost::onMainThread (const char* function)
{
    // A mismatch is only recorded; each caller decides whether to carry on.
    if (std::this_thread::get_id() == mainThread)
        return true;

    callsFromWrongThread.emplace_back (function);
    return false;
}

void ClapPluginHost::receive (const clap_event_header_t& event)
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    if (event.type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
        // Value changes keep their parameter and value, gesture begin and end keep the parameter
        // with 0; other core event types are dropped.
        receivedEvents.push_back ({ event.type, change.param_id, change.value });
    }
    else if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event.type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        receivedEvents.push_back ({ event.type, reinterpret_cast<const clap_event_param_gesture_t&> (event).param_id, 0.0 });
    }
}

const void* ClapPluginHost::hostExtension (const char* id) const
{
    // These tables are static and shared by all host instances, each callback finding its own host
    // through from (h). The audio-thread check is true only while the same thread is inside
    // plugin->process.
    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* h) { return std::this_thread::get_id() == from (h).mainThread; },
        [] (const clap_host_t*) { return inProcess; },
    };
    static const clap_host_params_t hostParams {
        [] (const clap_host_t* h, clap_param_rescan_flags flags)
        {
            // A rescan is counted only when it comes from the main thread and asks for values.
            if (from (h).onMainThread ("params.rescan") && (flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (h).valueRescans;
        },
        [] (const clap_host_t* h, clap_id, clap_param_clear_flags) { from (h).onMainThread ("params.clear"); },
        [] (const clap_host_t* h)
        {
            // The flag is set from any thread, but a request from inside process is also recorded;
            // runMainLoop acts on it.
            if (inProcess)
                from (h).callsFromWrongThread.emplace_back ("params.request_flush");
            from (h).flushRequested = true;
        },
    };
    static const clap_host_posix_fd_support_t fds {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        {
            from (h).onMainThread ("posix_fd_support.register_fd");
            // Registering an fd twice returns false and keeps the first flags.
            return from (h).registeredFds.emplace (fd, flags).second;
        },
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        {
            from (h).onMainThread ("posix_fd_support.modify_fd");
            auto& registered = from (h).registeredFds;
            // Only a registered fd can be modified; its flags are replaced and the call returns
            // true.
            return registered.count (fd) == 1 && (registered[fd] = flags, true);
        },
        [] (const clap_host_t* h, int fd)
        {
            from (h).onMainThread ("posix_fd_support.unregister_fd");
            return from (h).registeredFds.erase (fd) == 1;
        },
    };
    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId)
        {
            auto& self = from (h);
            self.onMainThread ("timer_support.register_timer");
            if (timerId == nullptr)
                return false;

            *timerId = self.nextTimerId++;
            // The stored period is at least 1 ms so rescheduling always moves forward, while the
            // first due time uses the period as given, so a 0 ms timer is due at once.
            self.timers[*timerId] = { std::max (periodMs, 1u), nowMs() + periodMs };
            return true;
        },
        [] (const clap_host_t* h, clap_id timerId)
        {
            from (h).onMainThread ("timer_support.unregister_timer");
            return from (h).timers.erase (timerId) == 1;
        },
    };
    // Resize, show and hide requests are refused by returning false; the two notifications are
    // only checked for thread.
    static const clap_host_gui_t gui {
        [] (const clap_host_t* h) { from (h).onMainThread ("gui.resize_hints_changed"); },
        [] (const clap_host_t*, uint32_t, uint32_t) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t* h, bool) { from (h).onMainThread ("gui.closed"); },
    };

    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)       return &threadCheck;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)             return &hostParams;
    // The fd and timer extensions exist only when the host was built to run a main loop.
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)   return offersMainLoop ? &fds : nullptr;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)      return offersMainLoop ? &timerSupport : nullptr;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)                return &gui;
    return nullptr;
}

ClapPluginHost::ClapPluginHost (const ClapModule& module, const char* pluginId, bool offerMainLoop)
    : offersMainLoop (offerMainLoop)
{
    // Zeroing first leaves every callback not assigned below null.
    host = {};
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Kestrova test host";
    host.vendor = "Kestrova Audio";
    host.url = "https://kestrova.audio";
    host.version = "1";
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
    {
        return id != nullptr ? from (h).hostExtension (id) : nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

    received.ctx = this;
    // Each output event goes to receive and is reported as accepted, even those receive drops.
    received.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        static_cast<ClapPluginHost*> (list->ctx)->receive (*event);
        return true;
    };

    // Without a factory, or if creation or init fails, plugin stays null and the destructor does
    // nothing.
    if (module.getFactory() == nullptr)
        return;

    plugin = module.getFactory()->create_plugin (module.getFactory(), &host, pluginId);
    if (plugin == nullptr)
        return;

    if (! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
        return;
    }

    // Each extension is null when the plug-in lacks it; value, save and load check for that.
    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
}

ClapPluginHost::~ClapPluginHost()
{
    if (plugin == nullptr)
        return;

    // Processing is stopped and the plug-in deactivated before destroy, as CLAP orders these
    // calls.
    deactivate();
    plugin->destroy (plugin);
}

bool ClapPluginHost::activate (double sampleRate, uint32_t maxFrames)
{
    // Activates for blocks of 1 to maxFrames frames; if processing cannot start, it deactivates
    // again and returns false.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    if (active && ! plugin->start_processing (plugin))
        deactivate();

    return active;
}

void ClapPluginHost::deactivate()
{
    // Does nothing unless active, so the destructor can call it after an explicit deactivate.
    if (! active)
        return;

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    active = false;
}

clap_process_status ClapPluginHost::process (float* const* input, float* const* output, uint32_t channels, uint32_t frames,
                                             const ClapEventList& events)
{
    // The same channel count serves input and output.
    return process (input, channels, output, channels, frames, events);
}

clap_process_status ClapPluginHost::process (float* const* input, uint32_t inputs, float* const* output, uint32_t outputs,
                                             uint32_t frames, const ClapEventList& events)
{
    clap_audio_buffer_t inputBuffer {}, outputBuffer {};
    inputBuffer.data32 = const_cast<float**> (input);
    inputBuffer.channel_count = inputs;
    outputBuffer.data32 = const_cast<float**> (output);
    outputBuffer.channel_count = outputs;

    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_inputs = &inputBuffer;
    process.audio_outputs = &outputBuffer;
    // One audio port each way, carrying the given channels.
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events.get();
    process.out_events = &received;

    // The plug-in sees the count before this block; advancing by frames makes the next call start
    // where this one ends.
    steadyTime += frames;
    // The flag brackets only the plug-in's process call, so thread checks and request_flush see
    // the audio thread exactly during it.
    inProcess = true;
    const auto status = plugin->process (plugin, &process);
    inProcess = false;
    return status;
}

void ClapPluginHost::runMainLoop (int milliseconds)
{
    const auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const auto end = nowMs() + milliseconds;

    // Runs until the given milliseconds have passed on the steady clock; each pass waits at most
    // about 2 ms.
    for (auto now = nowMs(); now < end; now = nowMs())
    {
        // A requested flush runs here only while the plug-in is inactive, with an empty input list
        // and the host's output list, so flushed events reach receive.
        if (flushRequested && ! active && params != nullptr)
        {
            flushRequested = false;
            const ClapEventList none;
            params->flush (plugin, none.get(), &received);
        }

        for (auto& [id, timer] : timers)
        {
            // Without the plug-in's timer extension no timer fires.
            if (timer.dueMs > now || timerSupport == nullptr)
                continue;

            // Fires at most one due timer per pass, rescheduled from now before the call; the loop
            // then stops because on_timer may register or unregister timers and invalidate the
            // iteration.
            timer.dueMs = now + timer.periodMs;
            timerSupport->on_timer (plugin, id);
            break; // the plug-in may have changed the timers
        }

#if ! defined (_WIN32)
        // Rebuilt each pass from the registered fds; only the read flag is watched, so a
        // write-only fd is polled with no events and never reported.
        std::vector<pollfd> watched;
        for (const auto& [fd, flags] : registeredFds)
            watched.push_back ({ fd, static_cast<short> ((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0), 0 });

        ::poll (watched.data(), watched.size(), 2);

        // The fd is checked again because an earlier on_fd call in this pass may have unregistered
        // it.
        for (const auto& entry : watched)
            if ((entry.revents & POLLIN) != 0 && fdSupport != nullptr && registeredFds.count (entry.fd) == 1)
                fdSupport->on_fd (plugin, entry.fd, CLAP_POSIX_FD_READ);
#else
        // A Windows plug-in's editor and its messages live on the thread's message queue, which
        // the host's main loop serves as any Windows application's does.
        (void) fdSupport;
        // Waits up to 2 ms for any message, then dispatches everything queued.
        MsgWaitForMultipleObjects (0, nullptr, FALSE, 2, QS_ALLINPUT);

        for (MSG message; PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE);)
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
#endif
    }
}

double ClapPluginHost::value (clap_id parameter) const
{
    double result = 0.0;
    // NaN when the plug-in has no parameter extension or get_value fails.
    return params != nullptr && params->get_value (plugin, parameter, &result) ? result : std::numeric_limits<double>::quiet_NaN();
}

std::vector<char> ClapPluginHost::save() const
{
    std::vector<char> bytes;
    clap_ostream_t stream {};
    stream.ctx = &bytes;
    stream.write = [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
    {
        auto& destination = *static_cast<std::vector<char>*> (s->ctx);
        // Each write appends the whole chunk and reports all of it as written.
        destination.insert (destination.end(), static_cast<const char*> (data), static_cast<const char*> (data) + size);
        return static_cast<int64_t> (size);
    };

    // A failed save discards what was written, so an empty vector covers a missing state
    // extension, a failure and a save that wrote nothing.
    if (state == nullptr || ! state->save (plugin, &stream))
        bytes.clear();

    return bytes;
}

bool ClapPluginHost::load (const std::vector<char>& bytes, size_t piece) const
{
    struct Source
    {
        const std::vector<char>& bytes;
        size_t piece, position;
    } source { bytes, piece, 0 };

    clap_istream_t stream {};
    stream.ctx = &source;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& from = *static_cast<Source*> (s->ctx);
        // piece caps every read, so the plug-in must handle short reads: 10 bytes with a piece of
        // 4 arrive as 4, 4 and 2, then a read returns 0 for end of stream. A piece of 0 makes the
        // first read return 0.
        const auto count = std::min ({ static_cast<size_t> (size), from.piece, from.bytes.size() - from.position });
        if (count > 0)
            std::memcpy (buffer, from.bytes.data() + from.position, count);
        from.position += count;
        return static_cast<int64_t> (count);
    };

    // False when the plug-in has no state extension.
    return state != nullptr && state->load (plugin, &stream);
}

} // namespace kestrova
