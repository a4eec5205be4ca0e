#include "analyze/streams/video_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "outputs/common/signal_readers/wipe_reading.h"

namespace kestrum::analyze {

namespace {

std::uint32_t PictureRowsOf(const StreamDescription& d) { return d.interlaced ? d.height / 2 : d.height; }

std::int64_t WipeModulusOf(const StreamDescription& d) {
    return d.interlaced ? (std::int64_t{d.width} / 2) * 2 : std::int64_t{d.width};
}

// How late, in the unit that reads best: "850 ns", "12.3 us", "4.56 ms".
std::string LateText(std::int64_t ns) {
    char text[32];
    if (ns < 10000)
        std::snprintf(text, sizeof text, "%lld ns", static_cast<long long>(ns));
    else if (ns < 10000000)
        std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(ns) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f ms", static_cast<double>(ns) / 1e6);
    return text;
}

}  // namespace

VideoAnalyzer::VideoAnalyzer(const StreamDescription& description, const AnalysisContext& context)
    : StreamAnalyzer(description, context),
      cadence_(description.clockRate, description.rateNumerator * (description.interlaced ? 2 : 1),
               description.rateDenominator),
      rows_(description.width, PictureRowsOf(description), description.depth),
      wipe_(WipeModulusOf(description)),
      primary_(static_cast<int>(description.typeDeclared ? description.declaredType : SenderType::kNarrow)) {}

void VideoAnalyzer::OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    sequence_ = haveSequence_ ? sequence_ + static_cast<std::int16_t>(packet.sequence - static_cast<std::uint16_t>(sequence_))
                              : packet.sequence;
    haveSequence_ = true;
    if (result_.packets > 1) result_.interPacket.Add((arrivalTaiNs - lastArrivalNs_) / 1e9);
    lastArrivalNs_ = arrivalTaiNs;
    if (inPicture_ && packet.timestamp != timestamp_) EndPicture(false, arrivalTaiNs);
    if (!inPicture_) StartPicture(packet, arrivalTaiNs, rtpTaiNs);
    ++packetsInPicture_;

    VideoPayload payload;
    const auto segmentFault = [&](std::string detail) {
        if (segmentFault_) return;
        segmentFault_ = true;
        segmentFaultDetail_ = std::move(detail);
        segmentFaultAtNs_ = arrivalTaiNs;
    };
    if (cut_) {
        contentCut_ = true;  // the headers only: the picture's content is not known
    } else if (mismatched_) {
        // Diagnosed once: the content is not judged.
    } else if (!ParseVideoPayload(packet.payload, payload)) {
        segmentFault("RFC 4175 headers do not parse");
    } else {
        for (std::size_t i = 0; i < payload.segmentCount; ++i) {
            const RowSegment& segment = payload.segments[i];
            if (segment.row >= shapeRowBytes_.size()) shapeRowBytes_.resize(segment.row + std::size_t{1}, 0);
            shapeRowBytes_[segment.row] += segment.lengthBytes;
            shapeSecondField_ = shapeSecondField_ || segment.secondField;
            const bool fieldOk = !result_.description.interlaced || segment.secondField == (pictureIndex_ % 2 == 1);
            if (!rows_.Add(segment) || !fieldOk)
                segmentFault(fieldOk ? "a segment lies outside the picture (row " + std::to_string(segment.row) + ")"
                                     : "a segment carries the other field's F bit");
        }
    }
    if (whole_ && !buckets_.empty() && !mismatched_) RunModels(arrivalTaiNs);  // the SDP's timing is not the stream's
    if (packet.marker) EndPicture(true, arrivalTaiNs);
}

void VideoAnalyzer::StartPicture(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    inPicture_ = true;
    whole_ = afterMarker_;
    timestamp_ = packet.timestamp;
    packetsInPicture_ = 0;
    pictureFirstSequence_ = sequence_;
    pictureArrivalNs_ = arrivalTaiNs;
    segmentFault_ = burstReported_ = overflowReported_ = underrunReported_ = contentCut_ = false;
    shapeRowBytes_.clear();
    shapeSecondField_ = false;
    rows_.Clear();
    pictureTimeS_ = SecondsSinceStart(rtpTaiNs);
    Latency(arrivalTaiNs, rtpTaiNs);

    bool onCadence = false;
    // The tick count itself, not the nanoseconds made of it: exact.
    const std::int64_t unwrapped = UnwrapTimestamp(packet.timestamp, arrivalTaiNs, result_.description.clockRate);
    pictureIndex_ = cadence_.PictureOf(unwrapped, onCadence);
    if (mismatched_) onCadence = false;  // the SDP's cadence is not the stream's
    else if (!onCadence)
        result_.AddFault(FaultKind::kOffEpoch, arrivalTaiNs,
                         "timestamp " + std::to_string(packet.timestamp) + " is not on the picture cadence from the epoch");
    if (lastPictureIndex_ >= 0 && onCadence) {
        const std::int64_t step = pictureIndex_ - lastPictureIndex_;
        if (step == 0)
            result_.AddFault(FaultKind::kCadenceBreak, arrivalTaiNs, "timestamp repeated");
        else if (step < 0)
            result_.AddFault(FaultKind::kCadenceBreak, arrivalTaiNs, "timestamp went back " + std::to_string(-step) + " picture(s)");
        else if (step > 1)
            result_.AddFault(FaultKind::kCadenceBreak, arrivalTaiNs,
                             std::to_string(step - 1) + " picture(s) missing before this timestamp");
    }
    // An off-epoch timestamp counts as its picture, so the next one is no
    // cadence break.
    if (pictureIndex_ >= 0) lastPictureIndex_ = pictureIndex_;
    if (onCadence) {
        // The models start from the picture's exact time, not from its
        // timestamp's whole ticks (which lag by up to a tick at 1001 rates).
        pictureTimeS_ = SecondsSinceStart(cadence_.StartNs(pictureIndex_));
    }

    const double arrivalS = SecondsSinceStart(arrivalTaiNs);
    const double offsetS = arrivalS - pictureTimeS_;
    firstLateS_ = -1;
    if (whole_ && onCadence) {
        // The earliest first packet bounds the path's delay; how much later
        // the others come is judged in RunModels.
        if (!haveOffset_ || offsetS < result_.troMeasuredS) result_.troMeasuredS = offsetS;
        if (!haveOffset_ || offsetS > result_.troLatestS) result_.troLatestS = offsetS;
        haveOffset_ = true;
        firstLateS_ = offsetS - result_.troMeasuredS;
        constexpr std::size_t kKeptOffsets = 100000;
        if (result_.firstOffsetsUs.size() < kKeptOffsets) result_.firstOffsetsUs.push_back(offsetS * 1e6);
    }
    // The epoch's receiver reads a picture from its alignment point plus
    // TRO; the far end's, which waits for a late first packet, from its
    // first packet's arrival (so too a picture off the cadence, whose
    // alignment point is not known). A packet later than its turn after
    // that is an underrun.
    if (whole_) {
        for (std::size_t t = 0; t < receivers_.size(); ++t) {
            const std::int64_t firstReadNs =
                epoch_ && onCadence
                    ? st2110_21::FirstReadNs(result_.types[t].limits.numbers, pictureIndex_, tro_)
                    : arrivalTaiNs;
            receivers_[t].StartPicture(firstReadNs);
        }
    }
}

void VideoAnalyzer::StartModels() {
    const StreamDescription& d = result_.description;
    PictureTiming timing;
    timing.width = d.width;
    timing.rateNumerator = d.rateNumerator;
    timing.rateDenominator = d.rateDenominator;
    timing.activeLines = d.height;
    timing.interlaced = d.interlaced;
    timing.packetsPerPicture = result_.packetsPerPicture;
    for (int t = 0; t < kSenderTypes; ++t) {
        const std::string why = LimitsFor(static_cast<SenderType>(t), timing, result_.types[t].limits);
        if (!why.empty()) {
            result_.modelsNote = why;
            buckets_.clear();
            receivers_.clear();
            return;
        }
        buckets_.emplace_back(result_.types[t].limits.numbers.tDrainS);
        receivers_.emplace_back(result_.types[t].limits.numbers);
    }
    // TROFF to the nanosecond (an SDP's is in microseconds), within a second.
    constexpr double kMostTroS = 1.0;
    if (d.troS >= 0) {
        troS_ = std::min(d.troS, kMostTroS);
        tro_ = {std::llround(troS_ * 1e9), 1000000000};
    } else {
        tro_ = result_.types[primary_].limits.numbers.troDefaultS;
        troS_ = Seconds(tro_);
    }
    for (TypeCheck& check : result_.types) check.limits.firstLateS = FirstLateLimit(check.limits, troS_);
    ChooseReadSchedule();
    result_.modelsRun = true;
}

// Epoch when asked for, or (auto) when the SDP names a PTP reference clock,
// or the sender's own clock (localmac: a capture on the sender's host reads
// that clock), and the first picture came within a second of its time: the
// capture's clock is then on the sender's timescale, and a sender late by
// any part of that second is late. A clock further off is on another timescale (the
// capture's not locked, a UTC offset missing), where only the far end's
// model says anything.
void VideoAnalyzer::ChooseReadSchedule() {
    const ReadSchedule asked = context_.readSchedule;
    constexpr double kMostClockOffsetS = 1.0;
    const std::string& refClock = result_.description.refClock;
    const bool ptp = refClock.rfind("ptp=", 0) == 0 || refClock.rfind("localmac=", 0) == 0;
    if (asked != ReadSchedule::kAuto) {
        epoch_ = asked == ReadSchedule::kEpoch;
        result_.readScheduleWhy = "as asked (--receiver)";
    } else if (!ptp) {
        epoch_ = false;
        result_.readScheduleWhy = "the SDP names neither a PTP reference clock nor the sender's own (ts-refclk)";
    } else if (!haveOffset_ || std::abs(result_.troMeasuredS) > kMostClockOffsetS) {
        epoch_ = false;
        result_.readScheduleWhy =
            haveOffset_ ? "the first picture came " + std::to_string(std::llround(result_.troMeasuredS * 1e3)) +
                              " ms from its time: the capture clock is not on the sender's timescale"
                        : "no picture on the epoch's cadence to compare the capture clock with";
    } else {
        epoch_ = true;
        result_.readScheduleWhy = "the SDP's reference clock is PTP or the sender's own, and the capture clock agrees within a second";
    }
    result_.readSchedule = ReadScheduleName(epoch_ ? ReadSchedule::kEpoch : ReadSchedule::kFarEnd);
}

void VideoAnalyzer::RunModels(std::int64_t arrivalTaiNs) {
    const double atS = SecondsSinceStart(arrivalTaiNs);
    const bool judged = result_.description.typeDeclared;
    // Its place in the picture by sequence number: a lost packet leaves its
    // turn empty instead of making every packet after it late.
    constexpr std::int64_t kMostPlace = 1000000000;
    const auto position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(sequence_ - pictureFirstSequence_, 0, kMostPlace));
    for (int t = 0; t < kSenderTypes; ++t) {
        TypeCheck& check = result_.types[t];
        const std::uint32_t cinst = buckets_[t].Arrive(arrivalTaiNs);
        const ReceiverBuffer::Arrival arrival = receivers_[t].Arrive(arrivalTaiNs, position);
        const std::uint32_t level = arrival.level;
        const bool late = arrival.lateNs > 0;
        // The far end's model only: the epoch's reads start where they
        // should, so a late first packet is late for its own read.
        const bool firstLate =
            !epoch_ && packetsInPicture_ == 1 && firstLateS_ > check.limits.firstLateS + 1e-8;
        check.cinstMax = std::max(check.cinstMax, cinst);
        check.vrxMax = std::max(check.vrxMax, level);
        check.lateMaxNs = std::max(check.lateMaxNs, arrival.lateNs);
        if (!epoch_) check.firstLateMaxS = std::max(check.firstLateMaxS, result_.troLatestS - result_.troMeasuredS);
        if (late || firstLate) ++check.underruns;
        if (t != primary_) continue;
        constexpr std::size_t kHistogramBins = 64;
        if (result_.cinstHistogram.size() < kHistogramBins) result_.cinstHistogram.resize(kHistogramBins);
        ++result_.cinstHistogram[std::min<std::size_t>(cinst, kHistogramBins - 1)];
        result_.vrx.Add(atS, level);
        if (!judged) continue;
        const std::string type = SenderTypeName(static_cast<SenderType>(t));
        if (cinst > check.limits.cmax && !burstReported_) {
            burstReported_ = true;
            result_.AddFault(FaultKind::kBurstAboveCmax, arrivalTaiNs,
                             "Cinst " + std::to_string(cinst) + " above CMAX " + std::to_string(check.limits.cmax) +
                                 " (" + type + ")");
        }
        if (level > check.limits.vrxFull && !overflowReported_) {
            overflowReported_ = true;
            result_.AddFault(FaultKind::kReceiverOverflow, arrivalTaiNs,
                             "VRX " + std::to_string(level) + " above VRX_FULL " +
                                 std::to_string(check.limits.vrxFull) + " (" + type + ")");
        }
        if (firstLate && !underrunReported_) {
            underrunReported_ = true;
            result_.AddFault(FaultKind::kReceiverUnderrun, arrivalTaiNs,
                             "the first packet came " + std::to_string(std::lround(firstLateS_ * 1e6)) +
                                 " us after the earliest picture's, beyond the " +
                                 std::to_string(std::lround(check.limits.firstLateS * 1e6)) +
                                 " us a receiver can wait (" + type + ")");
        }
        if (late && !underrunReported_) {
            underrunReported_ = true;
            result_.AddFault(FaultKind::kReceiverUnderrun, arrivalTaiNs,
                             "packet " + std::to_string(position + 1) + " came " + LateText(arrival.lateNs) +
                                 " after the receiver's read (" + type + ", reads from the " +
                                 (epoch_ ? "picture's time + TRO" : "first packet") + ")");
        }
    }
}

void VideoAnalyzer::EndPicture(bool markerSeen, std::int64_t arrivalTaiNs) {
    inPicture_ = false;
    if (markerSeen) afterMarker_ = true;
    // Even the capture's first picture shows a misfit (when it came whole),
    // before its cadence can.
    if (!mismatched_ && !contentCut_ && markerSeen) Misfits(arrivalTaiNs);
    if (!whole_) return;  // the capture began inside it
    ++result_.pictures;
    if (result_.packetsPerPicture == 0 && markerSeen) {
        result_.packetsPerPicture = packetsInPicture_;
        StartModels();
    }
    if (mismatched_) return;
    if (contentCut_) {
        wipe_.Forget();
        return;
    }
    if (segmentFault_) result_.AddFault(FaultKind::kBadPayload, segmentFaultAtNs_, segmentFaultDetail_);
    if (!rows_.Complete() || !markerSeen) {
        EndBlack();
        ++result_.pictureCoverage.judged;
        result_.AddFault(FaultKind::kPictureIncomplete, arrivalTaiNs,
                         std::to_string(rows_.BytesFilled()) + " bytes of the picture arrived" +
                             (markerSeen ? "" : ", and no marker"));
        wipe_.Forget();
        levelsRun_ = 0;
        return;
    }
    ReadWipe(arrivalTaiNs);
}

bool VideoAnalyzer::Misfits(std::int64_t arrivalTaiNs) {
    // Judged on a picture that came whole (every packet from its first to
    // its marker, in order) whose rows all carry the same bytes: a shape of
    // its own, not a picture with a fault.
    if ((!segmentFault_ && rows_.Complete()) || packetsInPicture_ != sequence_ - pictureFirstSequence_ + 1 ||
        shapeRowBytes_.empty())
        return false;
    const std::uint64_t cameRowBytes = shapeRowBytes_[0];
    for (const std::uint32_t bytes : shapeRowBytes_)
        if (bytes != cameRowBytes || bytes == 0) return false;
    const auto cameRows = static_cast<std::uint32_t>(shapeRowBytes_.size());
    const StreamDescription& d = result_.description;
    const std::uint32_t rows = PictureRowsOf(d);
    const std::uint64_t rowBytes = std::uint64_t{d.width / 2} * PixelGroupBytes(d.depth);
    if (cameRows == rows && cameRowBytes == rowBytes && shapeSecondField_ == (d.interlaced && pictureIndex_ % 2 == 1))
        return false;
    std::string came = std::to_string(cameRows) + " rows of " + std::to_string(cameRowBytes) + " bytes (" +
                       std::to_string(cameRowBytes / 2) + " pixels at 8 bits";
    if (cameRowBytes * 2 % 5 == 0) came += " or " + std::to_string(cameRowBytes * 2 / 5) + " at 10";
    came += ")";
    if (shapeSecondField_) came += ", a second field";
    std::string hint;
    if (cameRows * 2 == rows) hint = ": fields of an interlaced picture";
    if (cameRows == rows * 2) hint = ": whole frames of a progressive picture";
    Mismatch(arrivalTaiNs, "the pictures are " + came + hint + "; the SDP describes " + std::to_string(rows) +
                               " rows of " + std::to_string(d.width) + " pixels at " + std::to_string(d.depth) +
                               " bits (" + std::to_string(rowBytes) + " bytes)" +
                               (d.interlaced ? ", a field of an interlaced picture" : ", progressive"));
    wipe_.Forget();
    return true;
}

void VideoAnalyzer::EndBlack() {
    if (heldBlack_ == 0) return;
    result_.pictureCoverage.judged += heldBlack_;
    result_.AddFault(FaultKind::kPictureSkipped, heldBlackAtNs_,
                     std::to_string(heldBlack_) + " black picture(s) amid the signal: frames missing at the output");
    heldBlack_ = 0;
}

void VideoAnalyzer::WrongLevels(std::int64_t arrivalTaiNs, const char* detail) {
    EndBlack();
    ++result_.pictureCoverage.judged;
    wipe_.Forget();
    // A run of pictures that are not the wipe is one fault: the first, and how many followed.
    if (levelsRun_++ > 0 && levelsFault_ < result_.faults.size()) {
        result_.faults[levelsFault_].detail =
            detail + std::string(", and so are the ") + std::to_string(levelsRun_ - 1) + " pictures after it";
        return;
    }
    levelsFault_ = result_.AddFault(FaultKind::kWrongLevels, arrivalTaiNs, detail) ? result_.faults.size() - 1
                                                                                    : result_.faults.size();
}

void VideoAnalyzer::ReadWipe(std::int64_t arrivalTaiNs) {
    std::int32_t format = 0;
    rows_.FirstRowForReader(firstRow_, format);
    const auto reading = signal_readers::ReadWipePicture(firstRow_.data(), static_cast<std::int32_t>(rows_.Width()), 1,
                                                         static_cast<std::int64_t>(firstRow_.size()), format);
    if (!reading.Ok() || !rows_.RowsEqual()) {
        WrongLevels(arrivalTaiNs,
                    reading.Ok() ? "rows of the picture differ" : "the picture is not the wipe's black and white");
        return;
    }
    // All black is no position of the wipe: before the signal's first
    // picture the start-up gap, counted and not judged; after its last the
    // end gap; amid it a frame missing at the output.
    if (reading.edge >= static_cast<std::int32_t>(rows_.Width())) {
        levelsRun_ = 0;
        if (result_.signalFromNs < 0) {
            ++result_.pictureCoverage.before;
        } else if (heldBlack_++ == 0) {
            heldBlackAtNs_ = arrivalTaiNs;
        }
        return;
    }
    EndBlack();
    levelsRun_ = 0;
    ++result_.pictureCoverage.judged;
    if (result_.signalFromNs < 0) result_.signalFromNs = pictureArrivalNs_;
    result_.signalToNs = arrivalTaiNs;
    SignalEvent event = wipe_.Next(pictureIndex_, reading.edge);
    if (event.fault) {
        result_.AddFault(event.kind, arrivalTaiNs, std::move(event.detail));
        return;
    }
    // A frame's audio begins with its first picture, at that frame's media
    // clock; the wipe's edge is its counter modulo the wipe's frames.
    const std::int64_t perFrame = result_.description.interlaced ? 2 : 1;
    if (av_ != nullptr && pictureIndex_ >= 0 && pictureIndex_ % perFrame == 0) {
        const StreamDescription& d = result_.description;
        av_->Frame(MediaClockAtFrame(pictureIndex_ / perFrame, audioRate_, d.rateNumerator, d.rateDenominator),
                   reading.edge / perFrame, arrivalTaiNs);
    }
}

void VideoAnalyzer::AlignAudio(AvAlignment& av, std::uint32_t sampleRate) {
    const std::int64_t perFrame = result_.description.interlaced ? 2 : 1;
    const std::int64_t wipeFrames = WipeModulusOf(result_.description) / perFrame;
    if (!av.Usable()) return;
    if (!av.PhaseRepeatsEvery(wipeFrames)) {
        av.Note("not measured: the tone's phase at a frame's start does not repeat within the wipe's " +
                std::to_string(wipeFrames) + " frames, so the wipe cannot say which it is");
        return;
    }
    av_ = &av;
    audioRate_ = sampleRate;
}

void VideoAnalyzer::Finish(std::int64_t endTaiNs) {
    // A picture still open at the end was cut by the capture, not lost;
    // black since the signal's last picture is the end gap.
    inPicture_ = false;
    result_.pictureCoverage.after += heldBlack_;
    heldBlack_ = 0;
    StreamAnalyzer::Finish(endTaiNs);
}

}  // namespace kestrum::analyze
