// Loopback receivers for the network output's streams, for end-to-end tests:
// each owns a running pipeline (udpsrc on 127.0.0.1 ... ! appsink) and keeps
// what arrives. Pass port 0 to let the system pick a free port and read it
// back with Port(). Every wait has a time-out, so a missing stream fails the
// test instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outputs/common/rtp/anc_rtp.h"

typedef struct _GstElement GstElement;

namespace kestrum::test_gst {

// gst_init once per test program; safe to call from every fixture.
void EnsureGstInitialised();

struct ReceivedBuffer {
    std::vector<uint8_t> bytes;
    int64_t ptsNs = -1;  // -1 when the buffer had none
};

// One pipeline whose last element is "appsink name=sink". The receivers
// below build the description; tests may also use it directly.
class AppSinkPipeline {
public:
    // Null, with `error` set, when the description does not parse or the
    // pipeline does not start.
    static std::unique_ptr<AppSinkPipeline> Start(const std::string& description, std::string& error);
    ~AppSinkPipeline();
    AppSinkPipeline(const AppSinkPipeline&) = delete;
    AppSinkPipeline& operator=(const AppSinkPipeline&) = delete;

    // The port the element named "src" listens on (after binding).
    uint16_t SourcePort() const;
    // True once `count` buffers have arrived; false at the time-out.
    bool WaitForBuffers(size_t count, std::chrono::milliseconds timeout);
    // Everything received so far, in arrival order.
    std::vector<ReceivedBuffer> Buffers() const;
    // The first error the pipeline posted, empty when none.
    std::string Error() const;

private:
    AppSinkPipeline() = default;
    static int OnNewSample(GstElement* sink, void* self);
    void CollectBusMessages() const;

    GstElement* pipeline_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ReceivedBuffer> buffers_;
    mutable std::string error_;
};

struct VideoStreamParams {
    uint16_t port = 0;
    uint32_t width = 64;
    uint32_t height = 8;
    uint32_t depth = 8;  // 8: frames arrive as UYVY; 10: as packed UYVP
    bool interlaced = false;
    uint8_t payloadType = 96;
};

// Uncompressed 4:2:2 video, one ReceivedBuffer per whole frame.
class VideoReceiver {
public:
    static std::unique_ptr<VideoReceiver> Start(const VideoStreamParams& params, std::string& error);
    uint16_t Port() const { return pipeline_->SourcePort(); }
    bool WaitForFrames(size_t count, std::chrono::milliseconds timeout) { return pipeline_->WaitForBuffers(count, timeout); }
    std::vector<ReceivedBuffer> Frames() const { return pipeline_->Buffers(); }
    std::string Error() const { return pipeline_->Error(); }

private:
    std::unique_ptr<AppSinkPipeline> pipeline_;
};

struct AudioStreamParams {
    uint16_t port = 0;
    uint32_t channels = 2;
    uint8_t payloadType = 97;
};

// 48 kHz 24-bit PCM; samples come back interleaved, sign-extended to 32 bits.
class AudioReceiver {
public:
    static std::unique_ptr<AudioReceiver> Start(const AudioStreamParams& params, std::string& error);
    uint16_t Port() const { return pipeline_->SourcePort(); }
    // True once at least `frames` sample frames (one sample per channel) arrived.
    bool WaitForSampleFrames(size_t frames, std::chrono::milliseconds timeout);
    std::vector<int32_t> Samples() const;
    std::string Error() const { return pipeline_->Error(); }

private:
    size_t SampleFrames() const;
    std::unique_ptr<AppSinkPipeline> pipeline_;
    uint32_t channels_ = 2;
};

struct ReceivedAncPacket {
    std::vector<uint8_t> bytes;
    bool parsed = false;
    gst_rtp::ParsedAncRtp content;
};

// Ancillary-data RTP packets as they arrive, each also parsed.
class AncReceiver {
public:
    static std::unique_ptr<AncReceiver> Start(uint16_t port, std::string& error);
    uint16_t Port() const { return pipeline_->SourcePort(); }
    bool WaitForPackets(size_t count, std::chrono::milliseconds timeout) { return pipeline_->WaitForBuffers(count, timeout); }
    std::vector<ReceivedAncPacket> Packets() const;
    std::string Error() const { return pipeline_->Error(); }

private:
    std::unique_ptr<AppSinkPipeline> pipeline_;
};

}  // namespace kestrum::test_gst
