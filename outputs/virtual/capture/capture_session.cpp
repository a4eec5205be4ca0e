#include "outputs/virtual/capture/capture_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "outputs/virtual/clock/frame_period.h"
#include "outputs/common/format/format_math.h"
#include "platform/kernel/diagnostic_log.h"

namespace kestrum::virtual_output {

using outputs::FirstField;
using outputs::IsProgressive;
using outputs::LinesPerPicture;
using outputs::SampleFramesPerFrame;

namespace {

// Buffers kept for the put calls to copy into, of each kind. The writer hands
// them back as fast as the clock takes them, so a few are enough.
constexpr std::size_t kMaxSpareBuffers = 6;

}  // namespace

std::unique_ptr<CaptureSession> CaptureSession::Start(const CaptureFormat& format) {
    if (format.directory.empty() || format.frameLimit == 0) return nullptr;
    std::unique_ptr<CaptureSession> session(new (std::nothrow) CaptureSession(format));
    if (!session || !session->OpenFiles()) return nullptr;
    try {
        session->thread_ = std::thread([raw = session.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        kernel::WriteDiagnostic("kestrum virtual output: no thread for the capture to " + session->BasePath() + ".*");
        return nullptr;
    }
    return session;
}

CaptureSession::CaptureSession(const CaptureFormat& format) : format_(format), chosenBase_(format.baseName) {
    const std::int64_t width = format.video.width;
    const std::int64_t lines = LinesPerPicture(format.video);
    const std::int64_t height = IsProgressive(format.video) ? lines : 2 * lines;
    picturesCaptured_ = width > 0 && width <= kMaxPictureSide && lines > 0 && height <= kMaxPictureSide;
    pictureHeight_ = static_cast<std::int32_t>(height);
    sampleFramesPerFrame_ = SampleFramesPerFrame(format.sampleRate, format.video.frameRate);
}

CaptureSession::~CaptureSession() { Finish(); }

void CaptureSession::Finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    CloseFiles();
}

std::string CaptureSession::BasePath() const {
    return (std::filesystem::path(format_.directory) / chosenBase_).string();
}

bool CaptureSession::OpenFiles() {
    std::error_code ignored;
    std::filesystem::create_directories(format_.directory, ignored);
    const bool audio = format_.sampleRate > 0 && format_.channels > 0 && format_.channels <= 64;
    std::vector<std::string> extensions{".anc.txt"};
    if (audio) extensions.push_back(".wav");
    if (picturesCaptured_) extensions.push_back(".y4m");
    std::vector<CaptureFile> files;
    if (const int error = CreateFileSet(format_.directory, format_.baseName, extensions, files, chosenBase_)) {
        kernel::WriteDiagnostic("kestrum virtual output: cannot write the capture files " + BasePath() +
                                ".*: " + std::strerror(error));
        return false;
    }
    ancLog_.Start(std::move(files[0]));
    if (picturesCaptured_) y4m_.Start(std::move(files.back()));
    if (audio) {
        CaptureFile& wavFile = files[1];
        const std::string path = wavFile.Path();
        if (const int error = wav_.Start(std::move(wavFile), format_.sampleRate, format_.channels)) {
            Fail(error, path);
            CloseFiles();
        }
    }
    return true;
}

void CaptureSession::TakeSpare(std::vector<std::vector<std::uint8_t>>& spares, std::vector<std::uint8_t>& into) {
    if (spares.empty()) return;
    into.swap(spares.back());
    spares.pop_back();
}

bool CaptureSession::Offer(std::uint64_t position, QueuedFrame* frame) {
    {
        std::lock_guard lock(mutex_);
        if (stop_ || failed_.load(std::memory_order_relaxed) ||
            offered_.load(std::memory_order_relaxed) >= format_.frameLimit)
            return false;
        CaptureItem item;
        item.position = position;
        bool withData = false;
        if (!frame) {
            item.kind = CaptureItem::Kind::kMissing;
        } else if (queuedWithData_ >= kMaxQueuedItems) {
            // No room: the frame's picture is not written, but its place in
            // the files is kept with the picture before it and silence.
            item.kind = CaptureItem::Kind::kDropped;
            if (format_.channels > 0)
                item.sampleFrames = frame->audio.size() / (2 * static_cast<std::size_t>(format_.channels));
            item.packets.swap(frame->packets);
        } else {
            withData = true;
            for (int i = 0; i < 2; ++i) {
                item.pictures[i].present = frame->pictures[i].present;
                item.pictures[i].format = frame->pictures[i].format;
                item.pictures[i].pixels.swap(frame->pictures[i].pixels);
                if (!item.pictures[i].pixels.empty()) TakeSpare(pictureSpares_, frame->pictures[i].pixels);
            }
            item.audio.swap(frame->audio);
            if (!item.audio.empty()) TakeSpare(audioSpares_, frame->audio);
            item.packets.swap(frame->packets);
        }
        const bool dropped = item.kind == CaptureItem::Kind::kDropped;
        queue_.push_back(std::move(item));
        if (withData) ++queuedWithData_;
        if (dropped) dropped_.fetch_add(1, std::memory_order_relaxed);
        offered_.fetch_add(1, std::memory_order_relaxed);
    }
    wake_.notify_one();
    return true;
}

void CaptureSession::Recycle(CaptureItem& item) {
    for (TakenPicture& picture : item.pictures) {
        if (picture.pixels.capacity() == 0 || pictureSpares_.size() >= kMaxSpareBuffers) continue;
        picture.pixels.clear();
        pictureSpares_.push_back(std::move(picture.pixels));
    }
    if (item.audio.capacity() > 0 && audioSpares_.size() < kMaxSpareBuffers) {
        item.audio.clear();
        audioSpares_.push_back(std::move(item.audio));
    }
}

void CaptureSession::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopped, and everything is written
        CaptureItem item = std::move(queue_.front());
        queue_.pop_front();
        const bool withData = item.kind == CaptureItem::Kind::kPlayed;
        lock.unlock();
        try {
            Write(item);
        } catch (const std::bad_alloc&) {
            Fail(ENOMEM, BasePath() + ".*");
        }
        lock.lock();
        if (withData) --queuedWithData_;
        try {
            Recycle(item);
        } catch (const std::bad_alloc&) {
            // The buffers are freed instead of kept.
        }
    }
}

void CaptureSession::Write(CaptureItem& item) {
    if (failed_.load(std::memory_order_relaxed) || filesClosed_) return;
    if (!firstPosition_) firstPosition_ = item.position;
    const std::uint64_t y4mBefore = y4m_.Size();
    const std::uint64_t wavBefore = wav_.DataBytes();
    const std::uint64_t logBefore = ancLog_.Size();
    const std::string* where = nullptr;
    int error = 0;
    if (y4m_.IsOpen()) error = WritePicture(item, where);
    if (error == 0 && wav_.IsOpen()) {
        error = WriteAudio(item);
        where = &wav_.Path();
    }
    if (error == 0) {
        error = WriteLog(item);
        where = &ancLog_.Path();
    }
    if (error != 0) {
        // The frame goes back out of every file, so that they all end on the
        // same whole frame.
        const std::string path = *where;
        if (y4m_.IsOpen()) y4m_.TruncateTo(y4mBefore);
        if (wav_.IsOpen()) wav_.TruncateTo(wavBefore);
        ancLog_.TruncateTo(logBefore);
        Fail(error, path);
        CloseFiles();
        return;
    }
    if (written_.fetch_add(1, std::memory_order_release) + 1 == format_.frameLimit) CloseFiles();
}

Y4mFormat CaptureSession::PreferredY4mFormat() const {
    Y4mFormat y4m;
    y4m.width = format_.video.width;
    y4m.height = pictureHeight_;
    RateFraction(ClockFrameRate(format_.video.frameRate), y4m.rateNumerator, y4m.rateDenominator);
    y4m.interlace = IsProgressive(format_.video) ? 'p' : (FirstField(format_.video) == 1 ? 'b' : 't');
    y4m.sixteenBit = format_.prefers16Bit;
    return y4m;
}

int CaptureSession::WritePicture(const CaptureItem& item, const std::string*& failedPath) {
    failedPath = &y4m_.Path();
    const bool progressive = IsProgressive(format_.video);
    if (!planes_) {
        Y4mFormat y4m = PreferredY4mFormat();
        for (const TakenPicture& picture : item.pictures)
            if (picture.present && !picture.pixels.empty()) {
                y4m.sixteenBit = picture.format == kVideoFormat16Bit;
                break;
            }
        if (const int error = y4m_.WriteHeader(y4m)) return error;
        planes_.emplace(y4m.width, y4m.height, y4m.sixteenBit);
    }
    if (item.kind == CaptureItem::Kind::kPlayed) {
        const int pictures = progressive ? 1 : 2;
        bool whole = true;
        for (int i = 0; i < pictures; ++i) whole = whole && item.pictures[i].present && !item.pictures[i].pixels.empty();
        if (!whole) planes_->FillBlack();
        const std::int64_t lines = LinesPerPicture(format_.video);
        for (std::int32_t field = 0; field < pictures; ++field) {
            const TakenPicture& picture = item.pictures[field];
            if (!picture.present || picture.pixels.empty()) continue;
            planes_->Place(picture.pixels.data(), picture.format, lines, progressive ? 0 : field, progressive ? 1 : 2);
        }
    } else if (item.kind == CaptureItem::Kind::kMissing) {
        planes_->FillBlack();
    }
    // A dropped frame repeats the picture before it, still in the planes.
    return y4m_.WriteFrame(*planes_);
}

int CaptureSession::WriteAudio(const CaptureItem& item) {
    if (item.kind == CaptureItem::Kind::kPlayed && !item.audio.empty())
        return wav_.Write(item.audio.data(), item.audio.size());
    std::uint64_t sampleFrames = item.sampleFrames;
    if (sampleFrames == 0 && sampleFramesPerFrame_ > 0.0 && sampleFramesPerFrame_ < 1e6) {
        // The frame's share of the cadence, counted from the first captured frame.
        const auto index = static_cast<double>(item.position - *firstPosition_);
        sampleFrames = static_cast<std::uint64_t>(std::llround((index + 1) * sampleFramesPerFrame_) -
                                                  std::llround(index * sampleFramesPerFrame_));
    }
    return wav_.WriteSilence(sampleFrames);
}

int CaptureSession::WriteLog(const CaptureItem& item) {
    const std::string position = "position " + std::to_string(item.position);
    int error = 0;
    if (item.kind == CaptureItem::Kind::kMissing)
        error = ancLog_.WriteLine(position + " missing at the output: black picture, silence");
    else if (item.kind == CaptureItem::Kind::kDropped)
        error = ancLog_.WriteLine(position + " dropped by the capture: picture repeated, silence");
    for (const AncPacketRecord& packet : item.packets) {
        if (error != 0) break;
        error = ancLog_.Write(packet);
    }
    return error;
}

void CaptureSession::Fail(int error, const std::string& path) {
    if (failed_.exchange(true)) return;
    kernel::WriteDiagnostic("kestrum virtual output: capture to " + BasePath() + ".* stopped after " +
                            std::to_string(written_.load()) + " frames: cannot write " + path + ": " +
                            std::strerror(error));
}

void CaptureSession::CloseFiles() {
    if (filesClosed_) return;
    filesClosed_ = true;
    if (y4m_.IsOpen() && !y4m_.HasHeader()) {
        // No picture came (or its header did not fit): a header alone is still
        // a stream a player reads; if even that fails, the file goes.
        y4m_.TruncateTo(0);
        if (y4m_.WriteHeader(PreferredY4mFormat()) != 0) y4m_.TruncateTo(0);
    }
    y4m_.Close();
    wav_.Close();
    ancLog_.Close();
}

}  // namespace kestrum::virtual_output
