// Analyses one stream packet by packet: the network checks every stream
// shares (sequence, sizes, latency) here, the essence's own checks in the
// subclasses.
#pragma once

#include <cstdint>
#include <memory>

#include "analyze/core/rtp_packet.h"
#include "analyze/core/sequence_tracker.h"
#include "analyze/streams/stream_result.h"

namespace kestrum::analyze {

struct AnalysisContext {
    std::int64_t startTaiNs = 0;  // the capture's first packet, for the plots' time axis
    std::int64_t taiOffsetNs = 37000000000;  // TAI minus UTC (the capture clock is UTC)
    // The video stream's rate, which the keep-alives are counted in (0: none).
    std::uint32_t pictureRateNumerator = 0;
    std::uint32_t pictureRateDenominator = 1;
    // Where the video's virtual receiver reads from (auto: by the SDP's
    // reference clock and the capture's times, see VideoAnalyzer).
    ReadSchedule readSchedule = ReadSchedule::kAuto;
};

class StreamAnalyzer {
public:
    StreamAnalyzer(const StreamDescription& description, const AnalysisContext& context);
    virtual ~StreamAnalyzer() = default;
    StreamAnalyzer(const StreamAnalyzer&) = delete;
    StreamAnalyzer& operator=(const StreamAnalyzer&) = delete;

    // One UDP payload of this stream, arrived at `arrivalTaiNs`, that was
    // `wireBytes` long on the wire; longer than `udpPayload` when the capture
    // kept its headers only (a snapshot length), whose content is not judged.
    void Packet(std::span<const std::uint8_t> udpPayload, std::int64_t arrivalTaiNs, std::size_t wireBytes);
    virtual void Finish(std::int64_t endTaiNs);
    const StreamResult& Result() const { return result_; }

protected:
    virtual void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) = 0;
    double SecondsSinceStart(std::int64_t taiNs) const { return (taiNs - context_.startTaiNs) / 1e9; }
    void Latency(std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs);

    StreamResult result_;
    AnalysisContext context_;
    SequenceTracker sequence_;
    bool cut_ = false;          // the packet being handled holds its headers only
    std::size_t wireBytes_ = 0;  // its UDP payload's length on the wire
};

std::unique_ptr<StreamAnalyzer> MakeStreamAnalyzer(const StreamDescription& description,
                                                   const AnalysisContext& context);

}  // namespace kestrum::analyze
