#include "analyze/streams/anc_analyzer.h"

#include <cmath>
#include <string>

#include "analyze/core/media_clock.h"
#include "outputs/common/signal_readers/anc_decoder.h"
#include "outputs/common/rtp/anc_rtp.h"

namespace kestrum::analyze {

AncAnalyzer::AncAnalyzer(const StreamDescription& description, const AnalysisContext& context)
    : StreamAnalyzer(description, context) {}

double AncAnalyzer::IntervalTicks() const {
    // 1000 pictures of the video stream; 1000 frames at 25 when none is known.
    const double num = context_.pictureRateNumerator ? context_.pictureRateNumerator : 25.0;
    const double den = context_.pictureRateNumerator ? context_.pictureRateDenominator : 1.0;
    const double pictureRate = num / den;
    return 1000.0 / pictureRate * result_.description.clockRate;
}

void AncAnalyzer::OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    if (firstArrivalTaiNs_ < 0) firstArrivalTaiNs_ = arrivalTaiNs;
    if (cut_) {  // the headers only: which keep-alive it carries is not known
        Latency(arrivalTaiNs, rtpTaiNs);
        return;
    }
    kestrum::rtp::ParsedAncRtp parsed;
    if (!kestrum::rtp::ParseAncRtpPacket(packet.whole, parsed)) {
        result_.AddFault(FaultKind::kBadPayload, arrivalTaiNs, "the ancillary payload does not parse");
        return;
    }
    Latency(arrivalTaiNs, rtpTaiNs);
    for (const kestrum::rtp::AncPacketOnWire& anc : parsed.packets) {
        const auto record = signal_readers::DecodeAncWords(anc.words.data(), anc.words.size(), anc.lineNumber);
        if (record.did != 0x41 || record.sdid != 0x07) continue;  // not SCTE 104
        if (!record.Valid()) {
            result_.AddFault(FaultKind::kKeepAliveInvalid, arrivalTaiNs, "a keep-alive fails its checks");
            continue;
        }
        const std::int64_t carriedUtcNs =
            (std::int64_t{record.seconds} + kScte104EpochUnixS) * 1000000000 + std::int64_t{record.microseconds} * 1000;
        KeepAlive(record.messageNumber, UnwrapTimestamp(packet.timestamp, arrivalTaiNs, result_.description.clockRate),
                  arrivalTaiNs, carriedUtcNs);
    }
}

void AncAnalyzer::KeepAlive(std::uint8_t number, std::int64_t ticks, std::int64_t arrivalTaiNs,
                            std::int64_t carriedUtcNs) {
    ++result_.keepAlives;
    // Arrival is on TAI; the keep-alive carries UTC: the capture's own UTC
    // time is arrival minus the offset the context moved it by.
    const double delayMs = (arrivalTaiNs - context_.taiOffsetNs - carriedUtcNs) / 1e6;
    result_.keepAliveDelayMs.Add(delayMs);
    if (have_) {
        const double interval = IntervalTicks();
        const double passed = static_cast<double>(ticks - lastTicks_) / interval;
        const long intervals = std::lround(passed);
        if (intervals >= 2)
            result_.AddFault(FaultKind::kKeepAliveMissing, arrivalTaiNs,
                             std::to_string(intervals - 1) + " keep-alive(s) missing before message " +
                                 std::to_string(number));
        else if (std::fabs(passed - 1.0) * 1000.0 > 1.0)  // more than a picture off
            result_.AddFault(FaultKind::kKeepAliveMissing, arrivalTaiNs,
                             "keep-alive after " + std::to_string(std::lround(passed * 1000)) + " pictures, not 1000");
        const auto expected = static_cast<std::uint8_t>(lastNumber_ + (intervals >= 1 ? intervals : 1));
        if (number != expected)
            result_.AddFault(FaultKind::kKeepAliveNumber, arrivalTaiNs,
                             "message " + std::to_string(number) + ", expected " + std::to_string(expected));
    }
    have_ = true;
    lastNumber_ = number;
    lastTicks_ = ticks;
    lastArrivalTaiNs_ = arrivalTaiNs;
}

void AncAnalyzer::Finish(std::int64_t endTaiNs) {
    // A keep-alive overdue at the end of the capture is missing too.
    const double intervalNs = IntervalTicks() / result_.description.clockRate * 1e9;
    const std::int64_t since = have_ ? lastArrivalTaiNs_ : context_.startTaiNs;
    if (result_.headerOnlyPackets == 0 && static_cast<double>(endTaiNs - since) > 1.5 * intervalNs)
        result_.AddFault(FaultKind::kKeepAliveMissing, endTaiNs,
                         have_ ? "none in the last " + std::to_string((endTaiNs - since) / 1000000) + " ms of the capture"
                               : "no keep-alive in the capture");
    StreamAnalyzer::Finish(endTaiNs);
}

}  // namespace kestrum::analyze
