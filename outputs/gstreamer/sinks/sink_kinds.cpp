#include "outputs/gstreamer/sinks/sink_kinds.h"

namespace kestrum::gst_output {

const std::vector<SinkKindEntry>& SinkKinds() {
    static const std::vector<SinkKindEntry> kinds = {
        {"preview", {"video-sink", "audio-sink"}, MakePreviewSink},
        {"file", {"file"}, MakeFileSink},
        {"pipeline", {"video-tail-file", "audio-tail-file"}, MakePipelineTailSink},
    };
    return kinds;
}

}  // namespace kestrum::gst_output
