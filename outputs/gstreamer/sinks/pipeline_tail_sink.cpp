// sink=pipeline: the user's own pipeline tails, read from files (an entry's
// items are separated by ',', which tails use too).
//   video-tail-file=F, audio-tail-file=F   at least one; a missing tail
//                                          leaves that essence out
#include "outputs/gstreamer/engine/pipeline.h"
#include "outputs/gstreamer/sinks/sink_kinds.h"
#include "platform/kernel/bounded_file.h"

namespace kestrum::gst_output {
namespace {

constexpr std::size_t kMaxTailBytes = 64 * 1024;

std::string ReadTail(const std::string& path, std::string& tail) {
    const kernel::FileReadResult result = kernel::ReadBoundedFile(path.c_str(), kMaxTailBytes, tail);
    if (result.status != kernel::FileReadStatus::kRead)
        return "pipeline tail file '" + path + "' " + kernel::DescribeFileReadFault(result);
    return {};
}

class PipelineTailSink final : public SinkKind {
public:
    std::string ReadItem(const outputs::ExtraItem& item) override {
        (item.key == "video-tail-file" ? videoFile_ : audioFile_) = item.value;
        return {};
    }

    std::string Check() override {
        if (videoFile_.empty() && audioFile_.empty())
            return "the pipeline sink needs 'video-tail-file=PATH' or 'audio-tail-file=PATH'";
        if (!videoFile_.empty())
            if (std::string fault = ReadTail(videoFile_, videoTail_); !fault.empty()) return fault;
        if (!audioFile_.empty())
            if (std::string fault = ReadTail(audioFile_, audioTail_); !fault.empty()) return fault;
        return {};
    }

    bool TakesVideo() const override { return !videoTail_.empty(); }
    bool TakesAudio() const override { return !audioTail_.empty(); }

    std::string AddVideo(Pipeline& pipeline, GstElement* from) override { return AddTail(pipeline, videoTail_, from); }
    std::string AddAudio(Pipeline& pipeline, const outputs::OutputEntry&, GstElement* from) override {
        return AddTail(pipeline, audioTail_, from);
    }

    std::string Product() const override { return "what the pipeline tails wrote"; }

private:
    static std::string AddTail(Pipeline& pipeline, const std::string& description, GstElement* from) {
        GstElement* tail = nullptr;
        if (std::string fault = pipeline.AddTail(description, tail); !fault.empty()) return fault;
        return pipeline.LinkChain({from, tail});
    }

    std::string videoFile_;
    std::string audioFile_;
    std::string videoTail_;
    std::string audioTail_;
};

}  // namespace

std::unique_ptr<SinkKind> MakePipelineTailSink() { return std::make_unique<PipelineTailSink>(); }

}  // namespace kestrum::gst_output
