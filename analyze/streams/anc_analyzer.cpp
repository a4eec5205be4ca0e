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
                  arrivalTaiNs, rtpTaiNs, carriedUtcNs);
    }
}

void AncAnalyzer::KeepAlive(std::uint8_t number, std::int64_t ticks, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs,
                            std::int64_t carriedUtcNs) {
    ++result_.keepAlives;
    if (firstKeepAliveNs_ < 0) firstKeepAliveNs_ = arrivalTaiNs;
    // Arrival and the RTP time are on TAI; the keep-alive carries UTC, the
    // time the generator made it: moved by the same offset. The picture's
    // time (its RTP timestamp) parts the generator's lead from the chain.
    const std::int64_t carriedTaiNs = carriedUtcNs + context_.taiOffsetNs;
    result_.keepAliveDelayMs.Add((arrivalTaiNs - carriedTaiNs) / 1e6);
    result_.keepAliveLeadMs.Add((rtpTaiNs - carriedTaiNs) / 1e6);
    result_.keepAliveChainMs.Add((arrivalTaiNs - rtpTaiNs) / 1e6);
    constexpr std::size_t kKeptKeepAlives = 10000;
    if (result_.keepAliveList.size() < kKeptKeepAlives)
        result_.keepAliveList.push_back({arrivalTaiNs, number, (rtpTaiNs - carriedTaiNs) / 1e6, (arrivalTaiNs - rtpTaiNs) / 1e6});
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
    // With the headers only, which keep-alives came is not known: none is
    // counted missing.
    if (result_.headerOnlyPackets > 0) {
        StreamAnalyzer::Finish(endTaiNs);
        return;
    }
    // Within the signal's span (where the pictures carried the wipe, or the
    // whole capture without video) a keep-alive is owed every interval, a
    // few pictures' slack for the streams' packets sent apart.
    const auto intervalNs = static_cast<std::int64_t>(IntervalTicks() / result_.description.clockRate * 1e9);
    const std::int64_t dueNs = intervalNs + 3 * PictureNs();
    const std::int64_t from = signalFromNs_ >= 0 ? signalFromNs_ : context_.startTaiNs;
    const std::int64_t to = signalToNs_ >= 0 ? signalToNs_ : endTaiNs;
    const auto ms = [](std::int64_t ns) { return std::to_string(ns / 1000000) + " ms"; };
    if (have_) {
        if (firstKeepAliveNs_ - from > dueNs)
            result_.AddFault(FaultKind::kKeepAliveMissing, firstKeepAliveNs_,
                             "none in the first " + ms(firstKeepAliveNs_ - from) + " of the signal");
        if (to - lastArrivalTaiNs_ > dueNs)
            result_.AddFault(FaultKind::kKeepAliveMissing, to,
                             "none in the last " + ms(to - lastArrivalTaiNs_) + " of the signal");
    } else if (to - from > dueNs) {
        if (result_.packets > 0)
            result_.AddFault(FaultKind::kKeepAliveMissing, to, "no keep-alive in the " + ms(to - from) + " of the signal");
    } else {
        owed_ = false;
        // Packets may have come all the same: empty ones (ANC_Count 0), one
        // a field or frame. Keep-alives that failed their checks did come.
        if (result_.faultCounts[static_cast<int>(FaultKind::kKeepAliveInvalid)] == 0)
            result_.keepAliveNote = "none due: the signal lasted " + ms(to > from ? to - from : 0) +
                                    ", a keep-alive comes every " + ms(intervalNs);
    }
    StreamAnalyzer::Finish(endTaiNs);
}

}  // namespace kestrum::analyze
