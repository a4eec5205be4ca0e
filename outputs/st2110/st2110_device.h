// In-process control of the ST 2110 output library, for tests and
// benchmarks. The library is loaded by class id through its registration
// directory (as the program does) or linked directly; both give the same
// loaded copy. Every function is thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputs/st2110/st2110_export.h"

namespace kestrum::st2110 {

struct Statistics {
    std::uint64_t framesPlayed = 0;       // sent from a committed frame
    std::uint64_t framesMissing = 0;      // sent as black and silence after the first played frame
    std::uint64_t framesBeforeFirst = 0;  // sent as black and silence before it (the start-up gap)
    std::uint64_t framesCommitted = 0;    // EndFrame calls that returned 0
    std::uint64_t refusals = 0;           // BeginFrame calls refused (the start-up probe aside)
    std::uint64_t probes = 0;             // BeginFrame(0) refused as behind
    std::uint64_t rejectedPuts = 0;       // put calls that returned an error
    std::uint64_t lateCommits = 0;        // EndFrame 1: the frame's sending had begun while it was filled
    std::uint64_t abandonedFrames = 0;    // BeginFrame accepted, then no EndFrame before the next BeginFrame
    std::uint64_t strayEndFrames = 0;     // EndFrame with no frame open
    std::uint64_t framesSkipped = 0;      // frame periods the send thread woke too late for and left out
    std::uint64_t lateStarts = 0;         // frames whose first packet left more than 1 ms after its read
    // The declared sender type, judged by the sender on its own send times
    // (ST 2110-21: network bucket and virtual receiver buffer), per picture
    // (a field when interlaced).
    std::uint64_t picturesWithinType = 0;
    std::uint64_t picturesOutsideType = 0;  // the SDP's TP= did not hold for them
    std::uint64_t pacingOverruns = 0;       // pictures whose sends overfilled the bucket (Cinst over CMAX)
    std::uint64_t picturesLate = 0;         // pictures with a packet sent after the receiver's read of it
    std::uint32_t cinstPeak = 0;            // the most the bucket held, packets
    std::uint32_t receiverLevelPeak = 0;    // the most the receiver buffer held, packets
    std::int64_t latestPacketNs = 0;        // the most a packet was late for its read
    std::uint64_t packetsSent = 0;        // every stream, every path
    std::uint64_t sendErrors = 0;         // packets the system refused to send
    std::uint64_t ancPacketsSent = 0;     // ancillary packets inside the -40 RTP packets
};

class OutputCore;

// A handle to an opened output; it stays valid after the program releases
// the output and keeps what the output counted.
class KESTRUM_ST2110_API OpenedOutput {
public:
    OpenedOutput();
    explicit OpenedOutput(std::shared_ptr<OutputCore> core);
    ~OpenedOutput();
    OpenedOutput(const OpenedOutput&);
    OpenedOutput& operator=(const OpenedOutput&);

    explicit operator bool() const { return core_ != nullptr; }
    std::uint64_t Position() const;
    bool Released() const;
    Statistics Stats() const;
    std::string Name() const;
    std::vector<std::string> SdpFiles() const;  // video, audio, ancillary data (those the entry has)

private:
    std::shared_ptr<OutputCore> core_;
};

KESTRUM_ST2110_API OpenedOutput LatestOutput();

// "http://host:port" of the library's NMOS node while one runs (an output
// list exists and the node is on), else empty.
KESTRUM_ST2110_API std::string NmosNodeUrl();

// Replaces the configuration text for list objects created from now on; empty
// goes back to the environment (KESTRUM_ST2110_CONFIG, KESTRUM_ST2110_OUTPUTS).
KESTRUM_ST2110_API void SetConfigurationText(std::optional<std::string> text);

}  // namespace kestrum::st2110
