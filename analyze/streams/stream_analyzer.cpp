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
        result_.AddFault(FaultKind::kLostPacket, arrivalTaiNs,
                         std::to_string(gap) + " packet(s) missing before sequence " + std::to_string(packet.sequence));
        break;
    case SequenceEvent::kDuplicate:
        result_.AddFault(FaultKind::kDuplicatePacket, arrivalTaiNs, "sequence " + std::to_string(packet.sequence));
        return;  // the content was judged the first time
    case SequenceEvent::kReordered:
    case SequenceEvent::kTooLate:
        result_.AddFault(FaultKind::kReorderedPacket, arrivalTaiNs,
                         "sequence " + std::to_string(packet.sequence) + " after a later one");
        break;
    default: break;
    }
    result_.sequence = sequence_.Counts();
    const std::uint32_t rate = result_.description.clockRate;
    const std::int64_t rtpTaiNs = TicksToNs(UnwrapTimestamp(packet.timestamp, arrivalTaiNs, rate), rate);
    OnPacket(packet, arrivalTaiNs, rtpTaiNs);
}

void StreamAnalyzer::Finish(std::int64_t endTaiNs) {
    result_.sequence = sequence_.Counts();
    if (result_.packets == 0) result_.AddFault(FaultKind::kStreamMissing, endTaiNs, "no packet of this stream arrived");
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
