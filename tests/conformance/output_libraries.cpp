#include "output_libraries.h"

namespace kestrum::conformance {

const std::vector<OutputLibrary>& OutputLibraries() {
    static const std::vector<OutputLibrary> libraries = {
        {"virtual", KESTRUM_CONFORMANCE_VIRTUAL_REGISTRY, "KESTRUM_VIRTUAL_OUTPUTS", "", "@quiet;"},
#ifdef KESTRUM_CONFORMANCE_GST_REGISTRY
        // Pipeline tails into fakesink: no display, no sound server.
        {"gstreamer", KESTRUM_CONFORMANCE_GST_REGISTRY, "KESTRUM_GST_OUTPUTS",
         ",sink=pipeline,video-tail-file={dir}/video.tail,audio-tail-file={dir}/audio.tail", "@quiet;"},
#endif
#ifdef KESTRUM_CONFORMANCE_ST2110_REGISTRY
        // On the local clock (no grandmaster needed), to loopback.
        {"st2110", KESTRUM_CONFORMANCE_ST2110_REGISTRY, "KESTRUM_ST2110_OUTPUTS",
         ",clock=local,address=127.0.0.1,sdp={dir}", ""},
#endif
    };
    return libraries;
}

const std::vector<std::string>& CatchUpFormats() {
    static const std::vector<std::string> formats = {"625i50", "1080i59.94", "2160p50"};
    return formats;
}

}  // namespace kestrum::conformance
