#include "ClapPluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrova
{

ClapModule::ClapModule (const std::string& path) : library (path)
{
    if (! library.isLoaded())
    {
        error = library.getError();
        return;
    }

    const auto* candidate = static_cast<const clap_plugin_entry_t*> (library.findExport ("clap_entry"));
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
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) { return static_cast<uint32_t> (static_cast<const ClapEventList*> (l->ctx)->events.size()); };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
    {
        const auto& all = static_cast<const ClapEventList*> (l->ctx)->events;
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
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    events.push_back (event);
}

ClapPluginHost::ClapPluginHost (const ClapModule& module, const char* pluginId)
{
    host = {};
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Kestrova test host";
    host.vendor = "Kestrova Audio";
    host.url = "https://kestrova.audio";
    host.version = "1";
    host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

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

    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
}

ClapPluginHost::~ClapPluginHost()
{
    if (plugin == nullptr)
        return;

    deactivate();
    plugin->destroy (plugin);
}

bool ClapPluginHost::activate (double sampleRate, uint32_t maxFrames)
{
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    if (active && ! plugin->start_processing (plugin))
        deactivate();

    return active;
}

void ClapPluginHost::deactivate()
{
    if (! active)
        return;

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    active = false;
}

clap_process_status ClapPluginHost::process (float* const* input, float* const* output, uint32_t channels, uint32_t frames,
                                             const ClapEventList& events)
{
    clap_audio_buffer_t inputBuffer {}, outputBuffer {};
    inputBuffer.data32 = const_cast<float**> (input);
    inputBuffer.channel_count = channels;
    outputBuffer.data32 = const_cast<float**> (output);
    outputBuffer.channel_count = channels;

    clap_output_events_t noOutput {};
    noOutput.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };

    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.audio_inputs = &inputBuffer;
    process.audio_outputs = &outputBuffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events.get();
    process.out_events = &noOutput;

    steadyTime += frames;
    return plugin->process (plugin, &process);
}

double ClapPluginHost::value (clap_id parameter) const
{
    double result = 0.0;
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
        destination.insert (destination.end(), static_cast<const char*> (data), static_cast<const char*> (data) + size);
        return static_cast<int64_t> (size);
    };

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
        const auto count = std::min ({ static_cast<size_t> (size), from.piece, from.bytes.size() - from.position });
        std::memcpy (buffer, from.bytes.data() + from.position, count);
        from.position += count;
        return static_cast<int64_t> (count);
    };

    return state != nullptr && state->load (plugin, &stream);
}

} // namespace kestrova
