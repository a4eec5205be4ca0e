// One opened GStreamer output: the caller's frame calls (the same rules as
// every output here), the queue of frames ahead of the position, and the time
// line. A thread waits on a periodic id of the pipeline's clock; each tick
// moves the position by one, signals the frame event and pushes the frame
// committed for the new position into the appsrcs, stamped from its frame
// number lead frames ahead of the clock, so the sinks have it in time. The
// position is thus the last frame pushed: whatever the caller is told it may
// still fill (anything after the position) can still be played, and the
// frame the program catches up with after a late one (position + 2) is taken.
// A position with no frame gets black and silence, counted missing.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outputs/gstreamer/config/sink_plan.h"
#include "outputs/gstreamer/engine/gst_ptr.h"
#include "outputs/gstreamer/engine/pipeline.h"
#include "outputs/gstreamer/gst_device.h"
#include "outputs/common/config/output_entry.h"
#include "outputs/common/queue/frame_calls.h"
#include "outputs/common/queue/frame_queue.h"
#include "platform/kernel/event.h"

namespace kestrum::gst_output {

struct LibrarySettings {
    std::uint32_t queueDepth = 32;
    bool quiet = false;
    ClockChoice clock;
};

// A frame from BeginFrame until it is pushed.
struct GstFrame {
    std::uint64_t position = 0;
    BufferPtr video;             // the packed picture, fields woven
    bool pictures[2] = {};       // progressive: [0]; interlaced: field f
    std::vector<std::uint8_t> audio;

    void Clear(std::uint64_t newPosition) {
        position = newPosition;
        video.reset();
        pictures[0] = pictures[1] = false;
        audio.clear();
    }
    // Once EndFrame is done with it: its picture (after a commit, the
    // slot's old one) goes back to the pipeline's pool.
    void ReturnBuffers() { video.reset(); }
};

class OutputCore : public outputs::FrameCalls<OutputCore, GstFrame> {
public:
    OutputCore(outputs::OutputEntry entry, SinkPlan plan, std::int32_t listIndex, std::uint64_t serial,
               LibrarySettings settings);
    ~OutputCore();
    OutputCore(const OutputCore&) = delete;
    OutputCore& operator=(const OutputCore&) = delete;

    // Builds and starts the pipeline and the time line; an empty string when
    // the output plays, else the one line that says why not.
    std::string Open();
    // Stops the time line and the pipeline (files are finished) and reports.
    void Close();

    // The frame calls (outputs/common/com/output_core_contract.h): those
    // alike in the network outputs come from FrameCalls; the record queries
    // are answered from the entry by the shared object.
    HRESULT PutVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format, std::int32_t line,
                       std::int32_t field);

    const outputs::OutputEntry& Entry() const { return entry_; }
    std::u16string EventName() const { return eventName_; }
    std::string Name() const { return name_; }
    Statistics Stats() const;
    bool Released() const { return released_.load(); }

private:
    friend FrameCalls;  // the frame calls alike in the network outputs
    HRESULT PutPicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                       bool fieldCall, std::int32_t field);
    void TickLoop();
    void Tick();
    void PushFrame(std::uint64_t position);
    GstClockTime TimeOfFrame(std::uint64_t frameNumber) const;
    std::uint64_t SampleFramesOf(std::uint64_t frameNumber) const;
    void DrainBusIntoStats();
    void PrintSummary() const;

    const outputs::OutputEntry entry_;
    const SinkPlan plan_;
    const LibrarySettings settings_;
    const std::string name_;
    const std::u16string eventName_;
    const std::uint64_t startPosition_;
    UniqueHandle event_;
    Pipeline pipeline_;
    BufferPtr black_;

    std::mutex fillMutex_;  // the caller's frame calls, one at a time
    GstFrame filling_;
    bool frameOpen_ = false;

    mutable std::mutex stateMutex_;  // position, queue and counts
    std::uint64_t position_;
    outputs::FrameQueue<GstFrame> queue_;
    Statistics stats_;
    bool playedAny_ = false;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> released_{false};
    bool started_ = false;  // Open succeeded: Close reports
    std::mutex clockIdMutex_;
    GstClockID clockId_ = nullptr;
    std::thread ticker_;
};

}  // namespace kestrum::gst_output
