// The module's one export, clap_entry, and its factory of the one plug-in it holds.

#include "ClapIdentity.h"
#include "ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace
{
// The three callbacks, in order: the plug-in count, the descriptor by index, and creation. Only
// index 0 has a descriptor.
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) { return 1u; },
    [] (const clap_plugin_factory_t*, uint32_t index)
    {
        return index == 0 ? &kestrova::ClapPlugin::descriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t*
    {
        // A null ID, or any ID other than this plug-in's, creates nothing.
        if (pluginId == nullptr || std::strcmp (pluginId, kestrova::clapIdentity::pluginId) != 0)
            return nullptr;

        return kestrova::ClapPlugin::create (host);
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char* path) { return path != nullptr; },
    [] {},
    [] (const char* factoryId) -> const void*
    {
        // Any other factory ID gets null.
        return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    },
};
