#include "analyze/streams/stream_analyzer.h"

#include <string>

#include "analyze/core/media_clock.h"
#include "analyze/streams/anc_analyzer.h"
#include "analyze/streams/audio_analyzer.h"
#include "analyze/streams/video_analyzer.h"

namespace kestrum::analyze {

StreamAnalyzer::StreamAnalyzer(const StreamDescription& description, const AnalysisContext& context)
    : context_(context) {
    result_.description = description;
    result_.startTaiNs = context.startTaiNs;
}

void StreamAnalyzer::Packet(std::span<const std::uint8_t> udpPayload, std::int64_t arrivalTaiNs, std::size_t wireBytes) {
    RtpPacket packet;
    cut_ = wireBytes > udpPayload.size();
    wireBytes_ = cut_ ? wireBytes : udpPayload.size();
    const double atS = SecondsSinceStart(arrivalTaiNs);
    if (!ParseRtp(udpPayload, packet)) {
        result_.AddFault(FaultKind::kBadPayload, arrivalTaiNs, "not an RTP packet");
        return;
    }
    if (packet.payloadType != result_.description.payloadType && result_.wrongPayloadType++ == 0)
        result_.AddFault(FaultKind::kWrongPayloadType, arrivalTaiNs,
                         "RTP payload type " + std::to_string(packet.payloadType) + ", the SDP's is " +
                             std::to_string(result_.description.payloadType));
    if (result_.packets == 0) result_.firstS = atS;
    result_.lastS = atS;
    ++result_.packets;
    if (cut_) ++result_.headerOnlyPackets;
    result_.bytes += wireBytes_;
    if (wireBytes_ > result_.description.maxUdpBytes) {
        if (result_.oversized++ == 0)
            result_.AddFault(FaultKind::kPacketTooLarge, arrivalTaiNs,
                             std::to_string(wireBytes_) + " bytes of UDP payload, above " +
                                 std::to_string(result_.description.maxUdpBytes));
    }
    std::uint32_t gap = 0;
    switch (sequence_.Next(packet.sequence, gap)) {
    case SequenceEvent::kGap:
        gaps_.push_back({sequence_.Highest() - gap, gap, 0, arrivalTaiNs, packet.sequence});
        break;
    case SequenceEvent::kDuplicate:
        result_.AddFault(FaultKind::kDuplicatePacket, arrivalTaiNs, "sequence " + std::to_string(packet.sequence));
        return;  // the content was judged the first time
    case SequenceEvent::kReordered:
        result_.AddFault(FaultKind::kReorderedPacket, arrivalTaiNs,
                         "sequence " + std::to_string(packet.sequence) + " after a later one");
        for (auto g = gaps_.rbegin(); g != gaps_.rend(); ++g) {
            if (sequence_.Last() < g->from || sequence_.Last() >= g->from + g->missing) continue;
            ++g->filled;
            break;
        }
        break;
    case SequenceEvent::kTooLate:
        result_.AddFault(FaultKind::kReorderedPacket, arrivalTaiNs,
                         "sequence " + std::to_string(packet.sequence) + " more than " +
                             std::to_string(SequenceTracker::kWindow) + " packets late");
        break;
    default: break;
    }
    result_.sequence = sequence_.Counts();
    ReportGaps(false);
    const std::uint32_t rate = result_.description.clockRate;
    const std::int64_t rtpTaiNs = TicksToNs(UnwrapTimestamp(packet.timestamp, arrivalTaiNs, rate), rate);
    OnPacket(packet, arrivalTaiNs, rtpTaiNs);
}

void StreamAnalyzer::SignalSpan(std::int64_t fromNs, std::int64_t toNs) {
    signalFromNs_ = fromNs;
    signalToNs_ = toNs;
}

void StreamAnalyzer::ReportGaps(bool all) {
    while (!gaps_.empty() && (all || gaps_.front().from + gaps_.front().missing + SequenceTracker::kWindow <=
                                         sequence_.Highest() + 1)) {
        const Gap& g = gaps_.front();
        if (g.filled < g.missing)
            result_.AddFault(FaultKind::kLostPacket, g.atNs,
                             std::to_string(g.missing - g.filled) + " packet(s) missing before sequence " +
                                 std::to_string(g.before));
        gaps_.pop_front();
    }
}

void StreamAnalyzer::Finish(std::int64_t endTaiNs) {
    result_.sequence = sequence_.Counts();
    ReportGaps(true);
    if (result_.packets == 0 && owed_)
        result_.AddFault(FaultKind::kStreamMissing, endTaiNs, "no packet of this stream arrived");
    if (result_.headerOnlyPackets > 0 && result_.notJudged.empty())
        result_.notJudged = std::to_string(result_.headerOnlyPackets) +
                            " packets hold their headers only (a snapshot length)";
    result_.Conclude(endTaiNs);
}

std::int64_t StreamAnalyzer::PictureNs() const {
    if (context_.pictureRateNumerator == 0) return 40000000;
    return std::int64_t{1000000000} * context_.pictureRateDenominator / context_.pictureRateNumerator;
}

void StreamAnalyzer::Mismatch(std::int64_t arrivalTaiNs, std::string detail) {
    if (mismatched_) return;
    mismatched_ = true;
    result_.AddFault(FaultKind::kSdpMismatch, arrivalTaiNs, std::move(detail) + "; its content was not judged");
    result_.notJudged = "the stream does not fit its SDP";
}

void StreamAnalyzer::Latency(std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) {
    const double ms = (arrivalTaiNs - rtpTaiNs) / 1e6;
    result_.latencyMs.Add(ms);
    result_.latency.Add(SecondsSinceStart(arrivalTaiNs), ms);
}

std::unique_ptr<StreamAnalyzer> MakeStreamAnalyzer(const StreamDescription& description,
                                                   const AnalysisContext& context) {
    switch (description.essence) {
    case Essence::kVideo: return std::make_unique<VideoAnalyzer>(description, context);
    case Essence::kAudio: return std::make_unique<AudioAnalyzer>(description, context);
    case Essence::kAncillary: return std::make_unique<AncAnalyzer>(description, context);
    }
    return nullptr;
}

}  // namespace kestrum::analyze
