// One analysis: the streams the SDP files describe, the datagrams of a
// capture handed to the stream they belong to (by destination address and
// port), and the results at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analyze/input/packet_source.h"
#include "analyze/streams/stream_analyzer.h"

namespace kestrum::analyze {

struct SessionTotals {
    std::uint64_t datagrams = 0;   // UDP datagrams in the capture
    std::uint64_t matched = 0;     // of them, the described streams'
    std::uint64_t fragments = 0;
    // Live capture only, and where libpcap knows them: packets the capture
    // itself dropped (its buffer was full) and those the interface dropped
    // before it. Neither is loss on the network.
    bool dropsKnown = false;
    std::uint64_t kernelDrops = 0;
    std::uint64_t interfaceDrops = 0;
    std::uint64_t offloadDatagrams = 0;  // of the streams' datagrams, offload ones cut into their packets
    std::uint64_t offloadPackets = 0;    // the packets they held
    std::uint64_t cutPackets = 0;        // the streams' packets the capture kept the headers of only
    std::uint32_t snapshotBytes = 0;     // the capture's snapshot length
    std::string damagedEnd;              // the capture ends in a cut or damaged record: what libpcap said
    bool interrupted = false;            // the reading was stopped (Ctrl+C, SIGTERM) before the end
    double durationS = 0;
    std::int64_t startUtcNs = 0;  // the first packet of the described streams, on the capture's clock
};

class Session {
public:
    Session(std::vector<StreamDescription> streams, std::int64_t taiOffsetNs,
            ReadSchedule readSchedule = ReadSchedule::kAuto);
    void Datagram(const analyze::Datagram& datagram);
    void Finish();
    // A result made elsewhere (the files of the virtual and GStreamer
    // outputs), concluded here as the streams' own are.
    void AddResult(StreamResult result);
    std::vector<const StreamResult*> Results() const;
    SessionTotals& Totals() { return totals_; }
    const SessionTotals& Totals() const { return totals_; }
    std::uint64_t FaultCount() const;
    // What the reports say about the input itself (offload datagrams, a
    // header-only capture, a cut end, drops by the capture), one line each.
    std::vector<std::string> InputNotes() const;

private:
    void Start(std::int64_t firstTaiNs);

    std::vector<StreamDescription> descriptions_;
    std::vector<std::unique_ptr<StreamAnalyzer>> analyzers_;
    std::int64_t taiOffsetNs_;
    ReadSchedule readSchedule_;
    std::int64_t firstTaiNs_ = 0;
    std::int64_t lastTaiNs_ = 0;
    SessionTotals totals_;
    std::vector<StreamResult> extraResults_;
    std::vector<std::span<const std::uint8_t>> segments_;
};

}  // namespace kestrum::analyze
