// One track of a Matroska file (its first video or audio track), demuxed by
// GStreamer's matroskademux into an appsink and pulled synchronously, each
// wait bounded: a file that stops giving samples without ending is a stall,
// not a hang.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <string>

namespace kestrum::analyze {

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

class DemuxedTrack {
public:
    // `kind` is "video" or "audio": the demuxer's pad names and the raw
    // media type the track must have.
    explicit DemuxedTrack(const char* kind) : kind_(kind) {}
    ~DemuxedTrack();
    DemuxedTrack(const DemuxedTrack&) = delete;
    DemuxedTrack& operator=(const DemuxedTrack&) = delete;

    // 0 when the file is being read, or 1 and `why`.
    int Open(const std::string& path, std::string& why);
    // 1 with the next sample, its caps and its buffer (owned by the sample);
    // 0 at the end, or when the file has no such track; -1 and `why` (not
    // Matroska, damaged, not raw, stalled).
    int Next(SamplePtr& sample, GstCaps*& caps, GstBuffer*& buffer, std::string& why);

    // What a reader of samples answers to each.
    enum class Step { kGoOn, kStop, kFail };
    // Hands every sample's caps and buffer to `each` until the track ends or
    // `each` stops; 0, or 1 and `why` (Next's, or what `each` set).
    template <typename Each>
    int ForEach(Each&& each, std::string& why) {
        for (;;) {
            SamplePtr sample;
            GstCaps* caps = nullptr;
            GstBuffer* buffer = nullptr;
            const int got = Next(sample, caps, buffer, why);
            if (got <= 0) return got < 0 ? 1 : 0;
            const Step step = each(caps, buffer);
            if (step != Step::kGoOn) return step == Step::kFail ? 1 : 0;
        }
    }

private:
    static void OnPadAdded(GstElement* demux, GstPad* pad, gpointer self);
    static void OnNoMorePads(GstElement* demux, gpointer self);

    const char* kind_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;  // owned by the pipeline
    GstBus* bus_ = nullptr;       // owned by the pipeline
    std::atomic<bool> linked_{false};
    std::atomic<bool> padsDone_{false};
    std::string refused_;  // the media type of a wanted track that is not raw, written once
    std::atomic<bool> refusedSet_{false};
};

}  // namespace kestrum::analyze
