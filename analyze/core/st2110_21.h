// The timing models of SMPTE ST 2110-21 for a video stream, from the arrival
// times of its packets:
//  - the network compatibility model: a leaky bucket that drains one packet
//    every TDRAIN = (TFRAME / NPACKETS) / beta (beta = 1.1) and may hold at
//    most CMAX packets;
//  - the virtual receiver buffer: it starts reading a frame at its RTP time
//    plus TRO and reads one packet every TRS; it must never wait for a packet
//    that has not arrived, nor hold more than VRX_FULL.
// Far from the sender the path's delay is unknown, and no software sender
// starts every picture to the nanosecond: the analyser starts a picture's
// reads when its first packet arrives and judges how much later than the
// earliest picture's that packet came against what a receiver can wait
// (FirstLateLimit).
// Narrow and wide senders are gapped (TRS = TFRAME x RACTIVE / NPACKETS);
// narrow-linear ones spread the packets over the whole frame (RACTIVE = 1).
#pragma once

#include <cstdint>

namespace kestrum::analyze {

enum class SenderType { kNarrow, kNarrowLinear, kWide };
inline constexpr int kSenderTypes = 3;
const char* SenderTypeName(SenderType type);  // "narrow", "narrow-linear", "wide"

struct PictureTiming {
    std::uint32_t rateNumerator = 25;  // pictures per second as a fraction
    std::uint32_t rateDenominator = 1;
    std::uint32_t activeLines = 1080;  // of the frame
    bool interlaced = false;
    std::uint32_t packetsPerPicture = 0;  // NPACKETS (of a field when interlaced)
};

struct ModelLimits {
    double tFrameS = 0;   // picture period: the frame's, or the field's when interlaced
    double rActive = 1;
    double trsS = 0;      // time between the reads of two packets
    double troDefaultS = 0;
    double tDrainS = 0;
    std::uint32_t cmax = 0;
    std::uint32_t vrxFull = 0;
    double firstLateS = 0;  // FirstLateLimit with the default TRO
};

// Lines of the whole raster for an active height (1125 for 1080, 2250 for
// 2160, 750 for 720, 625 for 576, 525 for 480 and 486).
std::uint32_t TotalLines(std::uint32_t activeLines);
ModelLimits LimitsFor(SenderType type, const PictureTiming& timing);

// The most a picture's first packet may come after the earliest picture's
// (relative to their pictures' times): no more than TRO, since the earliest
// bounds the path's delay from above and the receiver reads TRO after the
// picture's time; and no more than VRX_FULL x TRS, the wait a receiver's
// buffer covers while it holds the packets of the pictures that came on time.
double FirstLateLimit(const ModelLimits& limits, double troS);

// The leaky bucket of the network compatibility model.
class NetworkBucket {
public:
    explicit NetworkBucket(double tDrainS) : tDrainS_(tDrainS) {}
    // Packets in the bucket with this one, which arrives at `arrivalS`.
    std::uint32_t Arrive(double arrivalS);

private:
    double tDrainS_;
    double emptyAtS_ = -1e300;
};

// The virtual receiver buffer for one picture at a time.
class ReceiverBuffer {
public:
    ReceiverBuffer(double trsS, std::uint32_t packetsPerPicture) : trsS_(trsS), packets_(packetsPerPicture) {}
    // The first packet of a picture whose reads start at `firstReadS`.
    void StartPicture(double firstReadS);
    // The level after the packet at `position` in the picture (from 0, by
    // its sequence number) arrives; `late` when the receiver wanted it
    // before it came (an underrun). A lost packet's turn reads nothing, so
    // the packets after it keep their own turns.
    std::uint32_t Arrive(double arrivalS, std::uint32_t position, bool& late);

private:
    double trsS_;
    std::uint32_t packets_;
    double firstReadS_ = 0;
    std::uint32_t arrived_ = 0;
};

}  // namespace kestrum::analyze
