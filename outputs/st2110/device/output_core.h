// One opened ST 2110 output: the caller's frame calls (the rules every output
// here keeps), the frames committed ahead of the position, and a send thread
// that wakes just before each frame period on the reference clock, takes the
// frame for that period (black and silence when none was committed) and
// spreads its packets over the period's active part.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outputs/common/config/output_entry.h"
#include "outputs/common/queue/frame_calls.h"
#include "outputs/common/queue/frame_queue.h"
#include "outputs/common/rtp/anc_rtp.h"
#include "outputs/common/rtp/sdp.h"
#include "outputs/st2110/config/stream_plan.h"
#include "outputs/st2110/net/udp_stream.h"
#include "outputs/st2110/packet/audio_packets.h"
#include "outputs/st2110/packet/rtp_header.h"
#include "outputs/st2110/packet/video_packets.h"
#include "outputs/st2110/pacing/pacing_plan.h"
#include "outputs/st2110/pacing/send_scheduler.h"
#include "outputs/st2110/pacing/type_check.h"
#include "outputs/st2110/st2110_device.h"
#include "outputs/st2110/time/media_clock.h"
#include "outputs/st2110/time/reference_clock.h"
#include "platform/kernel/event.h"

namespace kestrum::st2110 {

struct LibrarySettings {
    std::uint32_t queueDepth = 32;
    bool quiet = false;
};

// A frame from BeginFrame until it is sent.
struct St2110Frame {
    std::uint64_t position = 0;
    std::vector<std::uint8_t> pictures[2];  // pgroup rows; progressive: [0]; interlaced: field f
    bool has[2] = {};
    std::vector<std::uint8_t> audio;
    std::vector<rtp::AncPacketOnWire> anc[2];

    void Clear(std::uint64_t newPosition) {
        position = newPosition;
        has[0] = has[1] = false;
        audio.clear();
        anc[0].clear();
        anc[1].clear();
    }
    // Keeps its vectors (after a commit, the slot's old ones): the next
    // frame fills them again without allocating.
    void ReturnBuffers() {}
};

class OutputCore : public outputs::FrameCalls<OutputCore, St2110Frame> {
public:
    OutputCore(outputs::OutputEntry entry, StreamPlan plan, std::int32_t listIndex, std::uint64_t serial,
               LibrarySettings settings);
    ~OutputCore();
    OutputCore(const OutputCore&) = delete;
    OutputCore& operator=(const OutputCore&) = delete;

    // Opens the sockets, the clock and the send thread and writes the SDP
    // files; an empty string when the output plays, else the one line that
    // says why not.
    std::string Open();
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
    std::vector<std::string> SdpFiles() const { return sdpFiles_; }
    // Stages a new route for one stream (0 video, 1 audio, 2 ancillary
    // data), taken at the next frame, and rewrites its SDP file to say it
    // (output_route.cpp); false when the output has no such stream or the
    // route does not fit its paths.
    bool Reroute(int essence, const std::vector<UdpStream::Leg>& legs);

private:
    friend FrameCalls;  // the frame calls alike in the network outputs
    struct Picture {
        VideoPictureShape shape;
        std::vector<VideoPacketLayout> packets;
        std::vector<std::uint8_t> headers;  // kVideoHeaderBytes a packet
        std::vector<std::uint8_t> black;
        std::vector<OutgoingPacket> outgoing;
    };

    std::string OpenStreams();
    std::string WriteSdpFiles();
    HRESULT PutPicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                       bool fieldCall, std::int32_t field);
    void SendLoop(std::uint64_t firstFrame);
    void TakeFrame(std::uint64_t frame);
    // A frame period the send thread woke too late for: its audio still goes.
    void SkipFrame(std::uint64_t frame, SendScheduler& scheduler);
    // The taken frame's packets, handed to the scheduler with their times.
    void QueueVideo(std::uint64_t frame, SendScheduler& scheduler);
    void QueueAudio(std::uint64_t frame, SendScheduler& scheduler);
    void QueueAnc(std::uint64_t frame, SendScheduler& scheduler);
    // Sleeps and sends as the scheduler says until the frame's video has
    // gone and nothing else is due before `leaveAtNs`.
    void RunScheduler(std::uint64_t frame, std::int64_t leaveAtNs, SendScheduler& scheduler, TypeCheck& check);
    void SendStepNow(std::uint64_t frame, const SendStep& step, SendScheduler& scheduler, TypeCheck& check);
    void JudgePicture(std::uint64_t frame, std::uint32_t order, const PictureVerdict& verdict);
    std::uint32_t VideoTimestamp(std::uint64_t frame, int picture) const;
    const char* SenderTypeText() const;
    void PrintSummary() const;
    // The first failed send and its reason at once, then how many at most
    // once a second while they go on; the summary repeats them.
    void ReportSendErrors(std::int64_t nowNs);
    std::string FirstSendError() const;

    const outputs::OutputEntry entry_;
    const StreamPlan plan_;
    const LibrarySettings settings_;
    const std::string name_;
    const std::int32_t listIndex_;  // names the SDP files, the same at every Start
    const std::u16string eventName_;
    FrameRate rate_{};
    bool interlaced_ = false;
    std::uint8_t depth_ = 10;
    std::int32_t pictureCount_ = 1;
    UniqueHandle event_;
    ReferenceClock clock_;
    UdpStream video_, audio_, anc_;
    bool hasAudio_ = false;
    bool hasAnc_ = false;
    std::vector<std::string> sdpFiles_;
    std::vector<rtp::SdpStream> sdpStreams_;  // what each file says, for a new route (output_route.cpp)

    std::mutex fillMutex_;  // the caller's frame calls, one at a time
    St2110Frame filling_;
    bool frameOpen_ = false;

    mutable std::mutex stateMutex_;  // position, queue and counts
    std::uint64_t position_ = 0;
    outputs::FrameQueue<St2110Frame> queue_;
    Statistics stats_;
    bool playedAny_ = false;

    // Used by the send thread only.
    St2110Frame sending_;
    Picture pictures_[2];
    PacingPlan pacing_;  // computed at Open, read-only after
    // Each stream's RTP identity and count, once: the SDP and the packets
    // read these.
    RtpStreamState videoRtp_, audioRtp_, ancRtp_;
    AudioPacketShape audioShape_{};
    std::unique_ptr<AudioPacketiser> audioPacketiser_;
    std::vector<std::vector<std::uint8_t>> audioPackets_;
    // Packets the scheduler holds due times for, oldest first.
    std::deque<std::vector<std::uint8_t>> audioPending_, ancPending_;
    std::vector<OutgoingPacket> timedOutgoing_;
    // The frame's pictures in send order: the picture (field) each is, and
    // the scheduler's number of the first.
    std::int32_t sendOrder_[2] = {0, 1};
    std::uint64_t framePictureBase_ = 0;
    bool reportedOutsideType_ = false;
    std::uint64_t reportedSendErrors_ = 0;
    std::int64_t sendErrorReportNs_ = 0;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> released_{false};
    bool started_ = false;
    std::thread sender_;
};

}  // namespace kestrum::st2110
