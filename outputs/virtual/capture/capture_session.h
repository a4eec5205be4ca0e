// Writes what an output played to files, on a thread of its own so that the
// clock only hands frames over: pictures to <base>.y4m, audio to <base>.wav,
// ancillary packets to <base>.anc.txt. It stops after a number of frames;
// when its writer falls behind, frames are dropped (and counted), never waited for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outputs/virtual/capture/anc_log.h"
#include "outputs/virtual/capture/planar_picture.h"
#include "outputs/virtual/capture/wav_writer.h"
#include "outputs/virtual/capture/y4m_writer.h"
#include "outputs/virtual/queue/queued_frame.h"

namespace kestrum::virtual_output {

struct CaptureFormat {
    std::string directory;
    std::string baseName;  // file names without extension
    VideoFormat video{};
    bool prefers16Bit = false;  // depth of the Y4M file until a picture says otherwise
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::uint32_t frameLimit = 0;
};

// One played (or missing) frame on its way to the files.
struct CaptureItem {
    std::uint64_t position = 0;
    bool missing = false;
    TakenPicture pictures[2];
    std::vector<std::uint8_t> audio;
    std::vector<AncPacketRecord> packets;
};

class CaptureSession {
public:
    // Frames queued for the writer at most.
    static constexpr std::size_t kMaxQueuedItems = 8;
    // Pictures larger than this on either side are not captured (audio and
    // packets still are).
    static constexpr std::int32_t kMaxPictureSide = 16384;

    // Null when nothing can be written (the reason is reported on stderr).
    static std::unique_ptr<CaptureSession> Start(const CaptureFormat& format);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Whether frames are still wanted, so the put calls keep copies.
    bool Wants() const { return offered_.load(std::memory_order_relaxed) < format_.frameLimit; }
    bool WantsPictures() const { return Wants() && picturesCaptured_; }
    // Hands a frame over; never waits. False when it was not taken.
    bool Offer(CaptureItem&& item);
    std::uint64_t Offered() const { return offered_.load(std::memory_order_relaxed); }
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
    std::string BasePath() const;

private:
    explicit CaptureSession(const CaptureFormat& format);
    bool OpenFiles();
    void Run();
    void Write(CaptureItem& item);
    void WritePicture(CaptureItem& item);
    void CloseFiles();

    CaptureFormat format_;
    bool picturesCaptured_ = false;
    std::int32_t pictureHeight_ = 0;
    Y4mWriter y4m_;
    std::optional<PlanarPicture> planes_;
    WavWriter wav_;
    AncLog ancLog_;
    std::uint64_t written_ = 0;
    double sampleFramesPerFrame_ = 0.0;

    std::atomic<std::uint64_t> offered_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<CaptureItem> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kestrum::virtual_output
