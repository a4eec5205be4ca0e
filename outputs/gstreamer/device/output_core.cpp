#include "outputs/gstreamer/device/output_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "outputs/common/format/format_math.h"
#include "outputs/common/queue/put_rules.h"
#include "platform/kernel/diagnostic_log.h"

namespace kestrum::gst_output {
namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string OutputName(std::int32_t listIndex, std::uint64_t serial) {
    return "output" + std::to_string(listIndex) + "-" + std::to_string(serial);
}

}  // namespace

OutputCore::OutputCore(outputs::OutputEntry entry, SinkPlan plan, std::int32_t listIndex, std::uint64_t serial,
                       LibrarySettings settings)
    : entry_(std::move(entry)),
      plan_(std::move(plan)),
      settings_(settings),
      name_(OutputName(listIndex, serial)),
      eventName_(Utf16("kestrum.gstreamer.frame." + std::to_string(listIndex) + "." + std::to_string(serial))),
      startPosition_(1000000 + 1000 * (serial % 1000)),
      position_(startPosition_ + plan_.lead),
      queue_(settings.queueDepth) {}

OutputCore::~OutputCore() { Close(); }

std::string OutputCore::Open() {
    if (std::string fault = pipeline_.Build(entry_, plan_, settings_.clock, name_); !fault.empty()) return fault;
    black_ = pipeline_.AcquireVideoBuffer();
    if (!black_) return "cannot allocate a picture";
    GstMapInfo map;
    if (!gst_buffer_map(black_.get(), &map, GST_MAP_WRITE)) return "cannot map a picture";
    const VideoShape& shape = pipeline_.Video();
    FillBlack({map.data, shape.stride, shape.width, 0, 1, shape.layout}, shape.height);
    gst_buffer_unmap(black_.get(), &map);

    event_.Reset(CreateEventW(nullptr, false, false, eventName_.c_str()));
    if (!event_) return "cannot create the frame event";
    if (std::string fault = pipeline_.Start(); !fault.empty()) return fault;
    ticker_ = std::thread([this] { TickLoop(); });
    started_ = true;
    return {};
}

void OutputCore::Close() {
    if (released_.exchange(true)) return;
    stopping_ = true;
    {
        std::lock_guard lock(clockIdMutex_);
        if (clockId_) gst_clock_id_unschedule(clockId_);
    }
    if (ticker_.joinable()) ticker_.join();
    // What the bus holds first, so that Stop knows of a failure and ends the
    // branches it stopped too; then what Stop met.
    if (started_) DrainBusIntoStats();
    pipeline_.Stop();
    if (!started_) return;  // Open has said why it failed; the bus holds only the echoes of that
    DrainBusIntoStats();
    if (!settings_.quiet) PrintSummary();
}

GstClockTime OutputCore::TimeOfFrame(std::uint64_t frameNumber) const {
    const VideoShape& shape = pipeline_.Video();
    return gst_util_uint64_scale(frameNumber, GST_SECOND * static_cast<guint64>(shape.rateDenominator),
                                 static_cast<guint64>(shape.rateNumerator));
}

std::uint64_t OutputCore::SampleFramesOf(std::uint64_t frameNumber) const {
    const VideoShape& shape = pipeline_.Video();
    const auto rate = static_cast<guint64>(std::max(entry_.audio.sampleRate, 0));
    const auto num = static_cast<guint64>(shape.rateNumerator);
    const auto den = static_cast<guint64>(shape.rateDenominator);
    return gst_util_uint64_scale(frameNumber + 1, rate * den, num) - gst_util_uint64_scale(frameNumber, rate * den, num);
}

void OutputCore::TickLoop() {
    GstClock* clock = pipeline_.Clock();
    const GstClockTime period = TimeOfFrame(1);
    {
        std::lock_guard lock(clockIdMutex_);
        if (stopping_) return;
        clockId_ = gst_clock_new_periodic_id(clock, pipeline_.BaseTime() + period, period);
    }
    while (!stopping_) {
        GstClockTimeDiff jitter = 0;
        const GstClockReturn waited = gst_clock_id_wait(clockId_, &jitter);
        if (stopping_ || waited == GST_CLOCK_UNSCHEDULED) break;
        if (waited == GST_CLOCK_EARLY || jitter > static_cast<GstClockTimeDiff>(period)) {
            std::lock_guard lock(stateMutex_);
            ++stats_.lateTicks;
        }
        Tick();
    }
    std::lock_guard lock(clockIdMutex_);
    gst_clock_id_unref(clockId_);
    clockId_ = nullptr;
}

void OutputCore::Tick() {
    std::uint64_t pushPosition = 0;
    {
        std::lock_guard lock(stateMutex_);
        ++position_;
        pushPosition = position_;
    }
    DrainBusIntoStats();
    SetEvent(event_.Get());
    PushFrame(pushPosition);
}

void OutputCore::PushFrame(std::uint64_t position) {
    BufferPtr video;
    bool pictures[2] = {};
    std::vector<std::uint8_t> audio;
    {
        std::lock_guard lock(stateMutex_);
        queue_.DiscardBefore(position);
        if (GstFrame* due = queue_.Due(position)) {
            video = std::move(due->video);
            pictures[0] = due->pictures[0];
            pictures[1] = due->pictures[1];
            audio.swap(due->audio);
            queue_.Release(*due);
            ++stats_.framesPlayed;
            playedAny_ = true;
        } else if (playedAny_) {
            ++stats_.framesMissing;
        } else {
            ++stats_.framesBeforeFirst;
        }
    }
    const VideoShape& shape = pipeline_.Video();
    const std::uint64_t frameNumber = position - startPosition_;
    const GstClockTime pts = TimeOfFrame(frameNumber);
    const GstClockTime duration = TimeOfFrame(frameNumber + 1) - pts;

    if (video && shape.interlaced && !(pictures[0] && pictures[1])) {
        // A field that was not put goes out black.
        GstMapInfo map;
        if (gst_buffer_map(video.get(), &map, GST_MAP_WRITE)) {
            for (std::int32_t field = 0; field < 2; ++field)
                if (!pictures[field])
                    FillBlack({map.data, shape.stride, shape.width, field, 2, shape.layout},
                              (shape.height - field + 1) / 2);
            gst_buffer_unmap(video.get(), &map);
        }
    }
    if (!video) video.reset(gst_buffer_copy(black_.get()));
    GST_BUFFER_PTS(video.get()) = pts;
    GST_BUFFER_DURATION(video.get()) = duration;
    pipeline_.PushVideo(std::move(video));

    if (entry_.audio.channels > 0 && entry_.audio.sampleRate > 0) {
        if (audio.empty())
            audio.assign(SampleFramesOf(frameNumber) * std::size_t(outputs::SampleFrameBytes(entry_.audio.channels)),
                         0);
        BufferPtr buffer(gst_buffer_new_allocate(nullptr, audio.size(), nullptr));
        if (buffer) {
            gst_buffer_fill(buffer.get(), 0, audio.data(), audio.size());
            GST_BUFFER_PTS(buffer.get()) = pts;
            GST_BUFFER_DURATION(buffer.get()) = duration;
            pipeline_.PushAudio(std::move(buffer));
        }
    }
}

HRESULT OutputCore::PutPicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                               bool fieldCall, std::int32_t field) {
    std::lock_guard fill(fillMutex_);
    const HRESULT result = outputs::CheckPicture(entry_, frameOpen_, data, size, pitch, format, fieldCall, field);
    if (FAILED(result)) return CountPut(result);
    if (!filling_.video) filling_.video = pipeline_.AcquireVideoBuffer();
    if (!filling_.video) return CountPut(E_OUTOFMEMORY);
    GstMapInfo map;
    if (!gst_buffer_map(filling_.video.get(), &map, GST_MAP_WRITE)) return CountPut(E_OUTOFMEMORY);
    const VideoShape& shape = pipeline_.Video();
    const std::int32_t slot = fieldCall ? field : 0;
    PackPicture(data, pitch, static_cast<std::int32_t>(outputs::LinesPerPicture(entry_.video)), format,
                {map.data, shape.stride, shape.width, slot, fieldCall ? 2 : 1, shape.layout});
    gst_buffer_unmap(filling_.video.get(), &map);
    filling_.pictures[slot] = true;
    return S_OK;
}

HRESULT OutputCore::PutVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format, std::int32_t line,
                               std::int32_t field) {
    std::lock_guard fill(fillMutex_);
    // Checked as every output checks it; no sink here carries ancillary
    // data, so a line that passes is taken and not played.
    return CountPut(outputs::CheckVbiLine(entry_, frameOpen_, data, size, format, line, field));
}

void OutputCore::DrainBusIntoStats() {
    std::lock_guard lock(stateMutex_);
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    pipeline_.DrainBus(errors, warnings);
    stats_.busErrors += errors;
    stats_.busWarnings += warnings;
}

Statistics OutputCore::Stats() const {
    std::lock_guard lock(stateMutex_);
    Statistics stats = stats_;
    stats.framesReachedSink = pipeline_.PicturesTaken();
    stats.pipelineFailed = pipeline_.Failed();
    stats.finished = released_.load() && pipeline_.Finished();
    return stats;
}

void OutputCore::PrintSummary() const {
    const Statistics s = Stats();
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    std::string text = "kestrum gstreamer output '" + name_ + "' (" + plan_.kindName + "): ";
    if (s.pipelineFailed) {
        // What was pushed after the failure went nowhere: the sink's count
        // is what played.
        text += "the pipeline failed: " + n(s.framesReachedSink) + " frames reached the sink; " +
                n(s.framesPlayed + s.framesMissing + s.framesBeforeFirst) + " were due (" + n(s.framesPlayed) +
                " committed); " + plan_.sink->Product() + " is incomplete" +
                (s.finished ? " (finished up to the failure)" : " and could not be finished") + "; ";
    } else {
        text += n(s.framesPlayed) + " frames played, " + n(s.framesMissing) + " missing (black and silence), " +
                n(s.framesBeforeFirst) + " before the first, ";
    }
    text += n(s.lateCommits) + " committed too late, " + n(s.refusals) + " refused, " + n(s.rejectedPuts) +
            " puts rejected, " + n(s.lateTicks) + " late clock ticks, " + n(s.busErrors) + " bus errors, " +
            n(s.busWarnings) + " bus warnings";
    kernel::WriteDiagnostic(text);
}

}  // namespace kestrum::gst_output
