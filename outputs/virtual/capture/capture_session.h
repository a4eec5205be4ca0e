// Writes what an output played to files, on a thread of its own so that the
// clock only hands frames over: pictures to <base>.y4m, audio to <base>.wav,
// ancillary packets to <base>.anc.txt. It stops after a number of frames.
//
// The files stay continuous in time: a frame the output missed is a black
// picture and silence, and a frame the writer had no room for (it is never
// waited for) repeats the picture before it with silence; both get a line in
// the packet log. The first failed write stops the capture: it is reported
// once on stderr, the frame being written is taken back out of every file,
// and the files keep the frames before it with headers that match.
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
    std::string baseName;  // file names without extension; a free variant is taken when taken
    VideoFormat video{};
    bool prefers16Bit = false;  // depth of the Y4M file until a picture says otherwise
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::uint32_t frameLimit = 0;
};

// One frame on its way to the files.
struct CaptureItem {
    enum class Kind { kPlayed, kMissing, kDropped };
    Kind kind = Kind::kPlayed;
    std::uint64_t position = 0;
    TakenPicture pictures[2];          // kPlayed
    std::vector<std::uint8_t> audio;   // kPlayed
    std::uint64_t sampleFrames = 0;    // kDropped: the silence that stands for its audio
    std::vector<AncPacketRecord> packets;
};

class CaptureSession {
public:
    // Frames with their pictures queued for the writer at most.
    static constexpr std::size_t kMaxQueuedItems = 8;
    // Pictures larger than this on either side are not captured (audio and
    // packets still are).
    static constexpr std::int32_t kMaxPictureSide = 16384;

    // Null when the files cannot be created (the reason is reported on stderr).
    static std::unique_ptr<CaptureSession> Start(const CaptureFormat& format);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Whether frames are still wanted, so the put calls keep copies.
    bool Wants() const {
        return !failed_.load(std::memory_order_relaxed) && offered_.load(std::memory_order_relaxed) < format_.frameLimit;
    }
    bool WantsPictures() const { return Wants() && picturesCaptured_; }
    // Hands the frame played at `position` over (null: the output had none),
    // never waiting. A taken frame's copies go to the writer and the frame
    // gets recycled buffers in their place. False when it was not wanted.
    bool Offer(std::uint64_t position, QueuedFrame* frame);
    // Writes what is queued, closes the files and ends the writer. Idempotent.
    void Finish();

    std::uint64_t Offered() const { return offered_.load(std::memory_order_relaxed); }
    // Frames in the files (played, missing or repeated for a drop).
    std::uint64_t Written() const { return written_.load(std::memory_order_acquire); }
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
    bool Failed() const { return failed_.load(std::memory_order_relaxed); }
    std::string BasePath() const;

private:
    explicit CaptureSession(const CaptureFormat& format);
    bool OpenFiles();
    void Run();
    void Write(CaptureItem& item);
    // The Y4M header before any picture has said its depth.
    Y4mFormat PreferredY4mFormat() const;
    int WritePicture(const CaptureItem& item, const std::string*& failedPath);
    int WriteAudio(const CaptureItem& item);
    int WriteLog(const CaptureItem& item);
    void Fail(int error, const std::string& path);
    void CloseFiles();
    void Recycle(CaptureItem& item);
    static void TakeSpare(std::vector<std::vector<std::uint8_t>>& spares, std::vector<std::uint8_t>& into);

    CaptureFormat format_;
    std::string chosenBase_;
    bool picturesCaptured_ = false;
    std::int32_t pictureHeight_ = 0;
    double sampleFramesPerFrame_ = 0.0;

    // The writer's own (its thread alone, or after it has ended).
    Y4mWriter y4m_;
    std::optional<PlanarPicture> planes_;
    WavWriter wav_;
    AncLog ancLog_;
    std::optional<std::uint64_t> firstPosition_;
    bool filesClosed_ = false;

    std::atomic<std::uint64_t> offered_{0};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> failed_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<CaptureItem> queue_;
    std::size_t queuedWithData_ = 0;
    std::vector<std::vector<std::uint8_t>> pictureSpares_;
    std::vector<std::vector<std::uint8_t>> audioSpares_;
    bool stop_ = false;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace kestrum::virtual_output
