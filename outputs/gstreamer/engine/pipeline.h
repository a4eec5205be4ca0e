// The GStreamer pipeline of one opened output: an appsrc and a queue per
// essence, each followed by the branch the entry's sink kind builds
// (sinks/), on the system clock or a PTP clock. Building and
// starting either succeed or give one line saying what is wrong; nothing
// here waits without a time-out: files are checked before a sink opens them,
// and state changes run with a deadline (engine/state_change.h).
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/gstreamer/config/sink_plan.h"
#include "outputs/gstreamer/engine/gst_ptr.h"
#include "outputs/gstreamer/engine/picture_pack.h"
#include "outputs/common/config/output_entry.h"

namespace kestrum::gst_output {

struct ClockChoice {
    bool ptp = false;
    std::uint32_t ptpDomain = 0;
    std::uint32_t ptpTimeoutSeconds = 10;
};

// What the video appsrc carries, decided when the output is opened.
struct VideoShape {
    PackedLayout layout = PackedLayout::kUyvy;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    std::size_t frameBytes = 0;
    bool interlaced = false;
    bool bottomFieldFirst = false;
    std::int32_t rateNumerator = 25;
    std::int32_t rateDenominator = 1;
};

class Pipeline {
public:
    Pipeline() = default;
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Builds the elements and links them. `name` prefixes every report.
    std::string Build(const outputs::OutputEntry& entry, const SinkPlan& plan, const ClockChoice& clock,
                      const std::string& name);
    // Goes to PLAYING and waits (bounded) until it is there or has failed.
    std::string Start();
    // Sends end-of-stream and waits (bounded) for it to reach the sinks, so
    // that files are finished (also after a failure, where the sinks can
    // still write); then stops.
    void Stop();
    // The pipeline reported an error: a branch stopped streaming, and
    // nothing is pushed any more.
    bool Failed() const { return failed_; }
    // Stop saw the end-of-stream reach every sink: files are finished.
    bool Finished() const { return finished_; }
    // Pictures that left the video queue for the sink's branch.
    std::uint64_t PicturesTaken() const { return videoTaken_.load(std::memory_order_relaxed); }

    const VideoShape& Video() const { return video_; }

    // A buffer for a frame from the pool (or a new one when the pool is dry).
    BufferPtr AcquireVideoBuffer();
    // Hands a buffer to its appsrc; false when the pipeline refused it.
    bool PushVideo(BufferPtr buffer);
    bool PushAudio(BufferPtr buffer);

    GstClock* Clock() const { return clock_.get(); }
    GstClockTime BaseTime() const;

    // Reports what the bus holds (errors and warnings to stderr with the
    // output's name, and an error Stop met). Adds the number of errors and
    // warnings found.
    void DrainBus(std::uint64_t& errors, std::uint64_t& warnings);

    // ---- For the sink kinds, while Build runs ----
    // An element of `factory` added to the pipeline.
    std::string MakeElement(const char* factory, GstElement*& element, const char* name = nullptr);
    // A tail parsed from its description and added as one bin; the file every
    // sink in it writes (its "location") must be one that opens without
    // waiting.
    std::string AddTail(const std::string& description, GstElement*& first);
    std::string LinkChain(std::initializer_list<GstElement*> chain);
    const std::string& Name() const { return name_; }
    // The name made safe for file names: letters, digits and '-'.
    std::string FileName() const;

private:
    std::string AddVideoBranch(SinkKind& sink);
    std::string AddAudioBranch(const outputs::OutputEntry& entry, SinkKind& sink);
    static std::string CheckTailLocations(GstBin* tail);
    std::string SetUpClock(const ClockChoice& clock);
    std::string FirstBusError(GstClockTime timeout);
    // One line on stderr for an error or warning of the bus; counts it.
    void Report(GstMessage* message, std::uint64_t& errors, std::uint64_t& warnings);

    std::string name_;
    ElementPtr pipeline_;
    ObjectPtr<GstClock> clock_;
    GstElement* videoSource_ = nullptr;  // owned by the pipeline
    GstElement* audioSource_ = nullptr;
    GstElement* videoQueue_ = nullptr;
    GstElement* audioQueue_ = nullptr;
    std::atomic<std::uint64_t> videoTaken_{0};  // counted on a streaming thread
    ObjectPtr<GstBufferPool> pool_;
    VideoShape video_;
    bool playing_ = false;
    // Written on the tick thread while it runs (DrainBus, the pushes), then by Stop.
    std::atomic<bool> failed_{false};
    std::atomic<bool> finished_{false};
    std::uint64_t endErrors_ = 0;  // the error Stop met, until DrainBus reports it
    bool abandoned_ = false;  // a state change did not return in time; its thread owns the pipeline now
};

}  // namespace kestrum::gst_output
