// Lifecycle of an opened output and the readings the control API gives.
#include "outputs/virtual/device/output_core.h"

#include <string>

#include "outputs/virtual/clock/frame_period.h"
#include "outputs/virtual/device/summary.h"
#include "platform/kernel/diagnostic_log.h"
#include "outputs/common/format/format_math.h"

namespace kestrum::virtual_output {

using outputs::SampleFramesPerFrame;
using outputs::WipeModulus;
using outputs::WipeStepPerFrame;

namespace {

std::u16string EventNameFor(const OutputEntry& entry, std::int32_t listIndex, std::uint64_t serial) {
    if (!entry.offersFrameEvent) return {};
    const std::string name = "kestrum.virtual.frame." + std::to_string(listIndex) + "." + std::to_string(serial);
    return std::u16string(name.begin(), name.end());
}

// A log's records, copied out of the lock: a reader holds the clock up for
// no longer than it takes to copy one chunk.
template <typename Log>
auto CopyOut(std::mutex& mutex, const Log& log) {
    typename Log::Snapshot snapshot;
    {
        std::lock_guard lock(mutex);
        snapshot = log.Take();
    }
    return Log::Flatten(snapshot);
}

}  // namespace

OutputCore::OutputCore(const OutputEntry& entry, std::int32_t listIndex, std::uint64_t serial,
                       const CoreSettings& settings)
    : entry_(entry),
      listIndex_(listIndex),
      serial_(serial),
      settings_(settings),
      eventName_(EventNameFor(entry, listIndex, serial)),
      toneTable_(entry.audio.sampleRate),
      sampleFramesPerFrame_(SampleFramesPerFrame(entry.audio.sampleRate, entry.video.frameRate)),
      position_(settings.startPosition),
      queue_(settings.queueDepth),
      wipeSequence_(WipeModulus(entry.video), WipeStepPerFrame(entry.video)),
      toneSequence_(entry.audio.sampleRate, sampleFramesPerFrame_) {}

OutputCore::~OutputCore() { Close(true); }

bool OutputCore::Start() {
    if (!eventName_.empty()) event_.Reset(CreateEventW(nullptr, false, false, eventName_.c_str()));
    if (!settings_.captureDirectory.empty() && settings_.captureFrames > 0) {
        CaptureFormat format;
        format.directory = settings_.captureDirectory;
        format.baseName = CaptureBaseName(listIndex_, serial_);
        format.video = entry_.video;
        format.prefers16Bit = entry_.offers16Bit;
        format.sampleRate = entry_.audio.sampleRate;
        format.channels = entry_.audio.channels;
        format.frameLimit = settings_.captureFrames;
        std::shared_ptr<CaptureSession> capture = CaptureSession::Start(format);
        std::lock_guard lock(stateMutex_);
        capture_ = std::move(capture);
    }
    if (settings_.clock == ClockKind::kReal) {
        clock_ = std::make_unique<RealFrameClock>(FramePeriodNs(entry_.video.frameRate), *this);
        if (!clock_->Start()) {
            clock_.reset();
            return false;
        }
    }
    return true;
}

void OutputCore::Close(bool quiet) {
    if (clock_) clock_->Stop();
    std::shared_ptr<CaptureSession> capture;
    Statistics stats;
    {
        std::lock_guard fill(fillMutex_);
        std::lock_guard lock(stateMutex_);
        if (released_) return;
        released_ = true;
        frameOpen_ = false;
        capture = std::move(capture_);
        event_.Reset();
    }
    std::string capturePath;
    if (capture) {
        capturePath = capture->BasePath();
        capture->Finish();  // writes what is queued and closes the files
        std::lock_guard lock(stateMutex_);
        stats_.captureFrames = capture->Written();
        stats_.captureDropped = capture->Dropped();
        stats_.captureFailed = capture->Failed();
    }
    if (!quiet) {
        {
            std::lock_guard lock(stateMutex_);
            stats = stats_;
        }
        kernel::WriteDiagnostic(SummaryText(entry_, listIndex_, serial_, stats, capturePath));
    }
}

bool OutputCore::Released() const {
    std::lock_guard lock(stateMutex_);
    return released_;
}

void OutputCore::Step(std::uint64_t frames) {
    for (std::uint64_t i = 0; i < frames; ++i) Tick();
}

void OutputCore::PauseClock() {
    if (clock_) clock_->Pause();
}

void OutputCore::ResumeClock() {
    if (clock_) clock_->Resume();
}

std::uint64_t OutputCore::Position() const {
    std::lock_guard lock(stateMutex_);
    return position_;
}

Statistics OutputCore::Stats() const {
    std::lock_guard lock(stateMutex_);
    Statistics stats = stats_;
    if (capture_) {
        stats.captureFrames = capture_->Written();
        stats.captureDropped = capture_->Dropped();
        stats.captureFailed = capture_->Failed();
    }
    return stats;
}

std::vector<CallRecord> OutputCore::Calls() const {
    return CopyOut(stateMutex_, calls_);
}

void OutputCore::ClearCalls() {
    std::lock_guard lock(stateMutex_);
    calls_.Clear();
}

std::vector<TickRecord> OutputCore::Ticks() const {
    return CopyOut(stateMutex_, ticks_);
}

std::vector<PlayedFrame> OutputCore::PlayedFrames() const {
    return CopyOut(stateMutex_, played_);
}

std::vector<AncPacketRecord> OutputCore::Packets() const {
    return CopyOut(stateMutex_, packets_);
}

std::vector<std::uint64_t> OutputCore::QueuedPositions() const {
    std::lock_guard lock(stateMutex_);
    return queue_.CommittedPositions();
}

}  // namespace kestrum::virtual_output
