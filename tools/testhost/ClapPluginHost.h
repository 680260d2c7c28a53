#pragma once

#include "SharedLibrary.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrova
{

// A CLAP module opened as a host opens one: the library is loaded, its clap_entry initialised
// with the module's path and asked for its plug-in factory. Deinitialised and unloaded when
// destroyed, after every plug-in made from it.
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    // Why the module could not be opened; empty when it was.
    const std::string& getError() const { return error; }

    const clap_plugin_entry_t* getEntry() const { return entry; }
    const clap_plugin_factory_t* getFactory() const { return factory; }

private:
    SharedLibrary library;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string error;
};

// Parameter events of one block, in the order of their frames, as a host hands them over.
class ClapEventList
{
public:
    ClapEventList();

    // The list hands the plug-in a pointer to itself.
    ClapEventList (const ClapEventList&) = delete;
    ClapEventList& operator= (const ClapEventList&) = delete;

    void addParameterValue (uint32_t frame, clap_id parameter, double value, uint16_t space = CLAP_CORE_EVENT_SPACE_ID);
    void clear() { events.clear(); }

    const clap_input_events_t* get() const { return &list; }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list;
};

// A parameter event that the plug-in sent to the host: a value, or a gesture's start or end.
struct ClapParameterEvent
{
    uint16_t type;
    clap_id parameter;
    double value;
};

// One plug-in created from a module's factory for a host of our own, with the plug-in's
// extensions looked up once it is initialised. Destroyed with the host's last call, destroy.
// The thread that makes it is the host's main thread, which runMainLoop serves as a host's main
// loop does; process calls are its audio thread. The host offers thread-check, params,
// posix-fd-support, timer-support and gui, and notes every call the plug-in makes to a
// main-thread function of it from another thread.
class ClapPluginHost
{
public:
    // Without `offerMainLoop` the host offers no posix-fd-support and timer-support, as a scanner.
    ClapPluginHost (const ClapModule& module, const char* pluginId, bool offerMainLoop = true);
    ~ClapPluginHost();

    ClapPluginHost (const ClapPluginHost&) = delete;
    ClapPluginHost& operator= (const ClapPluginHost&) = delete;

    // Null when the factory made no plug-in or the plug-in refused init.
    const clap_plugin_t* get() const { return plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;

    // Activates and starts processing; false when the plug-in refused either.
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    // One block through the main ports, `inputs` and `outputs` channels each, one pointer per
    // channel; input and output may be the same memory.
    clap_process_status process (float* const* input, float* const* output, uint32_t channels, uint32_t frames,
                                 const ClapEventList& events);
    clap_process_status process (float* const* input, uint32_t inputs, float* const* output, uint32_t outputs,
                                 uint32_t frames, const ClapEventList& events);

    // Serves the plug-in's descriptors and timers (on Windows the thread's message queue), and its
    // flush requests while it does not process, for `milliseconds`.
    void runMainLoop (int milliseconds);

    // The plain value of a parameter, NaN when the plug-in does not answer.
    double value (clap_id parameter) const;

    // The saved state; empty when saving failed.
    std::vector<char> save() const;
    // Loads `bytes`, handed over at most `piece` bytes per read.
    bool load (const std::vector<char>& bytes, size_t piece = SIZE_MAX) const;

    // The transport that process hands over; none when null.
    const clap_event_transport_t* transport = nullptr;

    // What the plug-in sent and asked for.
    std::vector<ClapParameterEvent> receivedEvents;
    int valueRescans = 0;
    std::map<int, uint32_t> registeredFds;
    size_t timerCount() const { return timers.size(); }
    std::vector<std::string> callsFromWrongThread;

private:
    static ClapPluginHost& from (const clap_host_t* host);
    bool onMainThread (const char* function);
    const void* hostExtension (const char* id) const;
    void receive (const clap_event_header_t& event);

    struct Timer
    {
        uint32_t periodMs;
        int64_t dueMs;
    };

    clap_host_t host;
    // Collects what the plug-in sends from process and flush into receivedEvents.
    clap_output_events_t received {};
    const clap_plugin_t* plugin = nullptr;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool offersMainLoop;
    bool active = false;
    bool flushRequested = false;
    int64_t steadyTime = 0;
    std::map<clap_id, Timer> timers;
    clap_id nextTimerId = 1;
};

} // namespace kestrova
