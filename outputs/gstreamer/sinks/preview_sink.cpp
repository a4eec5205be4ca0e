// sink=preview: a window and the sound card (the default kind).
//   video-sink=E, audio-sink=E   other elements for either
#include "outputs/gstreamer/engine/pipeline.h"
#include "outputs/gstreamer/sinks/sink_kinds.h"

namespace kestrum::gst_output {
namespace {

constexpr gint64 kPulseBufferTimeUs = 400000;  // shorter buffers gapped under load

class PreviewSink final : public SinkKind {
public:
    std::string ReadItem(const outputs::ExtraItem& item) override {
        (item.key == "video-sink" ? videoSink_ : audioSink_) = item.value;
        return {};
    }

    std::string AddVideo(Pipeline& pipeline, GstElement* from) override {
        GstElement* convert = nullptr;
        GstElement* scale = nullptr;
        GstElement* sink = nullptr;
        if (std::string fault = pipeline.MakeElement("videoconvert", convert); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement("videoscale", scale); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement(videoSink_.c_str(), sink); !fault.empty()) return fault;
        return pipeline.LinkChain({from, convert, scale, sink});
    }

    std::string AddAudio(Pipeline& pipeline, const outputs::OutputEntry&, GstElement* from) override {
        GstElement* convert = nullptr;
        GstElement* resample = nullptr;
        GstElement* sink = nullptr;
        if (std::string fault = pipeline.MakeElement("audioconvert", convert); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement("audioresample", resample); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement(audioSink_.c_str(), sink); !fault.empty()) return fault;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "buffer-time"))
            g_object_set(sink, "buffer-time", kPulseBufferTimeUs, nullptr);
        return pipeline.LinkChain({from, convert, resample, sink});
    }

private:
    std::string videoSink_ = "ximagesink";
    std::string audioSink_ = "pulsesink";
};

}  // namespace

std::unique_ptr<SinkKind> MakePreviewSink() { return std::make_unique<PreviewSink>(); }

}  // namespace kestrum::gst_output
