// sink=file: a Matroska file with raw video (8-bit UYVY) and 16-bit PCM.
//   file=PATH   the file (required); a regular file or one that can be made
#include "outputs/gstreamer/config/file_target.h"
#include "outputs/gstreamer/engine/pipeline.h"
#include "outputs/gstreamer/sinks/sink_kinds.h"

namespace kestrum::gst_output {
namespace {

class FileSink final : public SinkKind {
public:
    std::string ReadItem(const outputs::ExtraItem& item) override {
        path_ = item.value;
        return {};
    }

    std::string Check() override {
        if (path_.empty()) return "the file sink needs 'file=PATH'";
        return CheckFileTarget(path_);
    }

    std::string Begin(Pipeline& pipeline) override {
        GstElement* sink = nullptr;
        if (std::string fault = pipeline.MakeElement("matroskamux", mux_); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement("filesink", sink); !fault.empty()) return fault;
        g_object_set(sink, "location", path_.c_str(), "sync", TRUE, nullptr);
        return pipeline.LinkChain({mux_, sink});
    }

    std::string AddVideo(Pipeline& pipeline, GstElement* from) override {
        // Matroska takes raw video as 8-bit UYVY only.
        GstElement* convert = nullptr;
        GstElement* filter = nullptr;
        if (std::string fault = pipeline.MakeElement("videoconvert", convert); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement("capsfilter", filter); !fault.empty()) return fault;
        CapsPtr uyvy(gst_caps_from_string("video/x-raw,format=UYVY"));
        g_object_set(filter, "caps", uyvy.get(), nullptr);
        return pipeline.LinkChain({from, convert, filter, mux_});
    }

    std::string AddAudio(Pipeline& pipeline, const outputs::OutputEntry&, GstElement* from) override {
        GstElement* convert = nullptr;
        if (std::string fault = pipeline.MakeElement("audioconvert", convert); !fault.empty()) return fault;
        return pipeline.LinkChain({from, convert, mux_});
    }

    std::string Product() const override { return "the file '" + path_ + "'"; }

private:
    std::string path_;
    GstElement* mux_ = nullptr;  // owned by the pipeline
};

}  // namespace

std::unique_ptr<SinkKind> MakeFileSink() { return std::make_unique<FileSink>(); }

}  // namespace kestrum::gst_output
