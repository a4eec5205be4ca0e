// Analyses one stream packet by packet: the network checks every stream
// shares (sequence, sizes, latency) here, the essence's own checks in the
// subclasses.
#pragma once

#include <cstdint>
#include <deque>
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
    // Where the pictures carried the signal (arrivals, TAI), told once the
    // video streams have finished: the audio and the keep-alives are owed
    // within it, not in the black before and after.
    void SignalSpan(std::int64_t fromNs, std::int64_t toNs);
    virtual void Finish(std::int64_t endTaiNs);
    const StreamResult& Result() const { return result_; }

protected:
    virtual void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) = 0;
    double SecondsSinceStart(std::int64_t taiNs) const { return (taiNs - context_.startTaiNs) / 1e9; }
    void Latency(std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs);
    // A picture period of the video (40 ms when there is none).
    std::int64_t PictureNs() const;
    // The stream does not fit its SDP: said once; its content is not judged.
    void Mismatch(std::int64_t arrivalTaiNs, std::string detail);
    // Gaps in the sequence are lost packets once no late packet can fill
    // them any more (behind the tracker's window, or at the end).
    void ReportGaps(bool all);

    StreamResult result_;
    AnalysisContext context_;
    SequenceTracker sequence_;
    bool cut_ = false;          // the packet being handled holds its headers only
    std::size_t wireBytes_ = 0;  // its UDP payload's length on the wire
    struct Gap {
        std::uint64_t from = 0;  // the first missing, extended
        std::uint32_t missing = 0;
        std::uint32_t filled = 0;
        std::int64_t atNs = 0;
        std::uint16_t before = 0;  // the sequence number that showed it
    };
    std::deque<Gap> gaps_;
    bool mismatched_ = false;
    bool owed_ = true;  // a packet was due in the capture: none is `stream-missing`
    std::int64_t signalFromNs_ = -1;  // below 0: not known
    std::int64_t signalToNs_ = -1;
};

std::unique_ptr<StreamAnalyzer> MakeStreamAnalyzer(const StreamDescription& description,
                                                   const AnalysisContext& context);

}  // namespace kestrum::analyze
