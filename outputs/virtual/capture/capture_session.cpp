#include "outputs/virtual/capture/capture_session.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "outputs/virtual/clock/frame_period.h"
#include "outputs/virtual/format/format_math.h"

namespace kestrum::virtual_output {

std::unique_ptr<CaptureSession> CaptureSession::Start(const CaptureFormat& format) {
    if (format.directory.empty() || format.frameLimit == 0) return nullptr;
    std::unique_ptr<CaptureSession> session(new CaptureSession(format));
    if (!session->OpenFiles()) return nullptr;
    try {
        session->thread_ = std::thread([raw = session.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        std::fprintf(stderr, "kestrum virtual output: no thread for the capture to %s\n", session->BasePath().c_str());
        return nullptr;
    }
    return session;
}

CaptureSession::CaptureSession(const CaptureFormat& format) : format_(format) {
    const std::int64_t width = format.video.width;
    const std::int64_t lines = LinesPerPicture(format.video);
    const std::int64_t height = IsProgressive(format.video) ? lines : 2 * lines;
    picturesCaptured_ = width > 0 && width <= kMaxPictureSide && lines > 0 && height <= kMaxPictureSide;
    pictureHeight_ = static_cast<std::int32_t>(height);
    sampleFramesPerFrame_ = SampleFramesPerFrame(format.sampleRate, format.video.frameRate);
}

CaptureSession::~CaptureSession() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    CloseFiles();
}

std::string CaptureSession::BasePath() const {
    return (std::filesystem::path(format_.directory) / format_.baseName).string();
}

bool CaptureSession::OpenFiles() {
    std::error_code error;
    std::filesystem::create_directories(format_.directory, error);
    const std::string base = BasePath();
    if (!ancLog_.Open(base + ".anc.txt")) {
        std::fprintf(stderr, "kestrum virtual output: cannot write the capture files %s.*\n", base.c_str());
        return false;
    }
    if (format_.sampleRate > 0 && format_.channels > 0 && format_.channels <= 64)
        wav_.Open(base + ".wav", format_.sampleRate, format_.channels);
    return true;
}

bool CaptureSession::Offer(CaptureItem&& item) {
    {
        std::lock_guard lock(mutex_);
        if (offered_.load(std::memory_order_relaxed) >= format_.frameLimit) return false;
        if (queue_.size() >= kMaxQueuedItems) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        queue_.push_back(std::move(item));
        offered_.fetch_add(1, std::memory_order_relaxed);
    }
    wake_.notify_one();
    return true;
}

void CaptureSession::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopped, and everything is written
        CaptureItem item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            Write(item);
        } catch (const std::bad_alloc&) {
            // The frame is lost to the capture; the files stay consistent.
        }
        lock.lock();
    }
}

void CaptureSession::Write(CaptureItem& item) {
    if (written_ >= format_.frameLimit) return;
    if (picturesCaptured_) WritePicture(item);
    if (wav_.IsOpen()) {
        if (!item.audio.empty())
            wav_.Write(item.audio.data(), item.audio.size());
        else if (sampleFramesPerFrame_ > 0.0 && sampleFramesPerFrame_ < 1e6)
            wav_.WriteSilence(static_cast<std::uint64_t>(std::floor(sampleFramesPerFrame_ + 0.5)));
    }
    for (AncPacketRecord& packet : item.packets) ancLog_.Write(packet);
    if (++written_ == format_.frameLimit) CloseFiles();
}

void CaptureSession::WritePicture(CaptureItem& item) {
    const bool progressive = IsProgressive(format_.video);
    if (!y4m_.IsOpen()) {
        Y4mFormat y4m;
        y4m.width = format_.video.width;
        y4m.height = pictureHeight_;
        RateFraction(ClockFrameRate(format_.video.frameRate), y4m.rateNumerator, y4m.rateDenominator);
        y4m.interlace = progressive ? 'p' : (FirstField(format_.video) == 1 ? 'b' : 't');
        y4m.sixteenBit = format_.prefers16Bit;
        for (const TakenPicture& picture : item.pictures)
            if (picture.present && !picture.pixels.empty()) {
                y4m.sixteenBit = picture.format == kVideoFormat16Bit;
                break;
            }
        if (!y4m_.Open(BasePath() + ".y4m", y4m)) {
            picturesCaptured_ = false;
            return;
        }
        planes_.emplace(y4m.width, y4m.height, y4m.sixteenBit);
    }
    planes_->FillBlack();
    const std::int64_t lines = LinesPerPicture(format_.video);
    for (std::int32_t field = 0; field < (progressive ? 1 : 2); ++field) {
        const TakenPicture& picture = item.pictures[field];
        if (!picture.present || picture.pixels.empty()) continue;
        planes_->Place(picture.pixels.data(), picture.format, lines, progressive ? 0 : field, progressive ? 1 : 2);
    }
    y4m_.WriteFrame(*planes_);
}

void CaptureSession::CloseFiles() {
    y4m_.Close();
    wav_.Close();
    ancLog_.Close();
}

}  // namespace kestrum::virtual_output
