#pragma once

// The CLAP 1.1 headers that Debian ships (dpf-source) lack the tail extension, which CLAP 1.1
// defines in ext/tail.h; its ID and interface are declared here exactly as CLAP's MIT-licensed
// headers declare them.

#include <clap/plugin.h>

extern "C" {

static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail
{
    // Returns the tail length in samples; INT32_MAX or more means infinite. [main-thread, audio-thread]
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

}
