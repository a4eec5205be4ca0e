// The timing model of SMPTE ST 2110-21 for a video stream, once for the
// sender that keeps it and the analyser that judges it:
//  - the numbers of a sender type on a raster: the picture period TFRAME,
//    RACTIVE, the read spacing TRS, the default read offset TRO, the drain
//    TDRAIN of the network model, CMAX and VRX_FULL;
//  - the two checkers, fed with arrival (or send) times in whole
//    nanoseconds: the network model's leaky bucket (Cinst) and the virtual
//    receiver buffer (its level, and how late a packet came for its read).
// Every number is an exact fraction; the checkers compare whole nanoseconds
// against exact read and drain times, so a packet on its turn to the
// nanosecond is on time and one a nanosecond later is late.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::st2110_21 {

// An exact number, reduced, with a positive denominator.
struct Fraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    friend bool operator==(const Fraction&, const Fraction&) = default;
};

// The three sender types: narrow and wide read gapped (TRS = TFRAME x
// RACTIVE / NPACKETS); narrow-linear reads over the whole period (RACTIVE 1).
enum class SenderType { kNarrow, kNarrowLinear, kWide };
inline constexpr int kSenderTypes = 3;
const char* SenderTypeName(SenderType type);  // "narrow", "narrow-linear", "wide"

struct Raster {
    std::uint32_t width = 1920;
    std::uint32_t activeLines = 1080;  // of the frame (both fields)
    bool interlaced = false;           // interlaced or PsF: a picture is a field
    std::uint32_t rateNumerator = 25;  // frames per second
    std::uint32_t rateDenominator = 1;
};

struct ModelNumbers {
    Fraction tFrameS;      // picture period: the frame's, or the field's when interlaced
    Fraction rActive;      // 1 for narrow-linear
    Fraction trsS;         // between the reads of two packets
    Fraction troDefaultS;  // from the picture's alignment point to its first read
    Fraction tDrainS;      // the network bucket drains one packet per TDRAIN
    std::uint32_t packetsPerPicture = 0;  // NPACKETS (of a field when interlaced)
    std::uint32_t cmax = 0;
    std::uint32_t vrxFull = 0;
    std::uint32_t totalLines = 0;  // of the raster's frame (1125 for 1080 lines)
};

// The numbers of `type` on `raster` with `packetsPerPicture` packets a
// picture. Empty on success; otherwise why the raster or the stream cannot
// be modelled (an unknown raster, a rate or packet count out of range), and
// `out` is left as it was.
std::string ModelFor(SenderType type, const Raster& raster, std::uint32_t packetsPerPicture, ModelNumbers& out);

// Whole nanoseconds of a time in seconds, rounded down (toward minus infinity).
std::int64_t FloorNs(Fraction seconds);

// The alignment point of the picture `pictureIndex` pictures after the
// epoch (its RTP time in the standard's model), and its first read with the
// read offset `troS` (TRO or TROFF) added, both rounded down to the
// nanosecond.
std::int64_t AlignmentNs(const ModelNumbers& numbers, std::int64_t pictureIndex);
std::int64_t FirstReadNs(const ModelNumbers& numbers, std::int64_t pictureIndex, Fraction troS);

// The read time of the packet at `position` (from 0) of a picture whose
// first read is at `firstReadNs`, rounded down to the nanosecond: a packet
// that arrives at a whole nanosecond is on time exactly when it arrives no
// later than this.
std::int64_t ReadTimeNs(const ModelNumbers& numbers, std::int64_t firstReadNs, std::uint32_t position);

// The leaky bucket of the network compatibility model: it drains one packet
// per TDRAIN and holds every packet that arrives.
class NetworkBucket {
public:
    explicit NetworkBucket(Fraction tDrainS);
    // Packets in the bucket with this one, which arrives at `arrivalNs`
    // (Cinst; at least 1). Times may go backwards (a capture's may): the
    // bucket then only fills.
    std::uint32_t Arrive(std::int64_t arrivalNs);
    // Packets still in the bucket at `atNs`, before anything more arrives
    // (0 once it has drained).
    std::uint32_t LevelAt(std::int64_t atNs) const;

private:
    std::int64_t drainNumerator_;    // TDRAIN in nanoseconds = numerator / denominator
    std::int64_t drainDenominator_;
    bool started_ = false;
    __extension__ __int128 emptyAtScaled_ = 0;  // when it is empty, in 1 / denominator ns
};

// The virtual receiver buffer, one picture at a time: from its first read
// it reads one packet every TRS, NPACKETS in all.
class ReceiverBuffer {
public:
    explicit ReceiverBuffer(const ModelNumbers& numbers);
    // The picture whose reads start at `firstReadNs` (the picture's
    // alignment point plus TRO in the standard's model).
    void StartPicture(std::int64_t firstReadNs);

    struct Arrival {
        std::uint32_t level = 0;  // packets of the picture in the buffer after this one arrived
        std::int64_t lateNs = 0;  // after its read: an underrun by this much; 0 when on time
    };
    // The packet at `position` in the picture (from 0, by its sequence
    // number) arrives. A lost packet's turn reads nothing, so the packets
    // after it keep their own turns.
    Arrival Arrive(std::int64_t arrivalNs, std::uint32_t position);

private:
    std::int64_t trsNumerator_;  // TRS in nanoseconds = numerator / denominator
    std::int64_t trsDenominator_;
    std::uint32_t packets_;
    std::int64_t firstReadNs_ = 0;
    std::uint32_t arrived_ = 0;
};

}  // namespace kestrum::st2110_21
