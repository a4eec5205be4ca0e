// What the analysis of one stream found: counts, extremes, faults and the
// series the report plots.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analyze/core/findings.h"
#include "analyze/core/sequence_tracker.h"
#include "analyze/core/st2110_21.h"
#include "analyze/input/stream_description.h"

namespace kestrum::analyze {

struct Spread {
    std::uint64_t count = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0;
    double sumSquares = 0;
    void Add(double value);
    double Mean() const { return count ? sum / count : 0; }
    double Deviation() const;
};

struct TypeCheck {  // one ST 2110-21 sender type
    ModelLimits limits;
    std::uint32_t cinstMax = 0;
    std::uint32_t vrxMax = 0;
    std::uint64_t underruns = 0;  // first packets later than FirstLateLimit among them
    double firstLateMaxS = 0;     // the latest first packet after the earliest
    std::int64_t lateMaxNs = 0;   // the latest packet after its read (0: none late)
    bool Passes() const {
        constexpr double kRoundingS = 1e-8;  // whole nanoseconds on both sides
        return cinstMax <= limits.cmax && vrxMax <= limits.vrxFull && underruns == 0 &&
               firstLateMaxS <= limits.firstLateS + kRoundingS;
    }
};

struct StreamResult {
    StreamDescription description;
    std::int64_t startTaiNs = 0;  // the capture's first packet: time 0 of the reports
    std::uint64_t packets = 0;
    std::uint64_t bytes = 0;
    std::uint64_t oversized = 0;
    std::uint64_t headerOnlyPackets = 0;  // the capture kept their headers only: content not judged
    SequenceCounts sequence;
    Spread latencyMs;  // arrival minus RTP time: the first packet of each picture, or every packet
    std::vector<Fault> faults;
    std::uint64_t faultsLeftOut = 0;  // beyond the number kept
    std::uint64_t faultCounts[kFaultKinds] = {};  // every fault, kept or not, by kind
    std::uint64_t wrongPayloadType = 0;  // packets whose RTP payload type is not the SDP's
    // Why the content could not be judged at all (the capture holds only
    // the headers, ...); empty when it could.
    std::string notJudged;
    double firstS = 0;
    double lastS = 0;

    // Video
    std::uint64_t pictures = 0;
    std::uint32_t packetsPerPicture = 0;
    bool modelsRun = false;
    std::string modelsNote;  // why the models did not run, when they could not
    // Where the receiver read each picture from ("epoch" or "far-end"), and why.
    std::string readSchedule;
    std::string readScheduleWhy;
    TypeCheck types[kSenderTypes];
    std::vector<std::uint64_t> cinstHistogram;  // for the declared (or narrow) type
    Series vrx;                                 // declared (or narrow) type's level
    double troMeasuredS = 0;                    // first packet after the picture's time, smallest
    double troLatestS = 0;                      // and largest
    Coverage pictureCoverage;                   // pictures (frames or fields)
    LogHistogram interPacket;                   // times between the stream's packets
    std::vector<double> firstOffsetsUs;         // each picture's first packet after its time (the first 100000)
    // Arrival of the first and the last picture that carried the wipe (TAI;
    // below 0: none): the span in which the other streams owe their signal.
    std::int64_t signalFromNs = -1;
    std::int64_t signalToNs = -1;

    // Audio
    std::uint64_t sampleFrames = 0;
    Coverage sampleCoverage;  // sample frames
    // The audio's lag behind the video at each frame's start (sample frames,
    // modulo the tone's period), or why it was not measured.
    Spread avLagSamples;
    std::string avNote;
    // Ancillary
    std::uint64_t keepAlives = 0;
    Spread keepAliveDelayMs;  // arrival minus the UTC time carried: the two below
    Spread keepAliveLeadMs;   // the picture's time minus the time carried: the generator's lead (its feed delay)
    Spread keepAliveChainMs;  // arrival minus the picture's time: the chain's delay
    std::string keepAliveNote;  // why none was due, when none came (empty packets may have)
    struct KeepAlive {
        std::int64_t arrivalNs = 0;  // TAI
        unsigned number = 0;
        double leadMs = 0;
        double chainMs = 0;
    };
    std::vector<KeepAlive> keepAliveList;  // the first 10000

    Series latency;  // ms over time

    // The verdict of ST 2110-21 ("narrow", ..., "none"), video only.
    std::string TimingVerdict() const;
    // The fault as kept, or null beyond the number kept (it is counted).
    Fault* AddFault(FaultKind kind, std::int64_t arrivalNs, std::string detail);
    std::uint64_t FaultTotal() const { return faults.size() + faultsLeftOut; }
    // Whether anything of the stream's signal was judged.
    bool AnythingJudged() const;
    // At the end of the stream: a stream that carried packets and had
    // nothing judged is a fault, with the reason, unless why it could not
    // be judged is known (notJudged) or an SDP that does not fit explains it.
    void Conclude(std::int64_t atNs);
};

}  // namespace kestrum::analyze
