#include "outputs/common/st2110_21/st2110_21_model.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kestrum::st2110_21 {
namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kNsPerSecond = 1000000000;
// Rates and packet counts beyond these are no video format; within them
// every product below fits.
constexpr std::uint32_t kMostRateTerm = 1000000;
constexpr std::uint32_t kMostPictureRate = 1000;
constexpr std::uint32_t kMostPackets = 1U << 24;
constexpr std::uint32_t kMostCount = 1000000000;

// The network model's drain factor beta = 1.1.
constexpr std::int64_t kBetaNumerator = 11;
constexpr std::int64_t kBetaDenominator = 10;

Wide Gcd(Wide a, Wide b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The reduced fraction of numerator / denominator (denominator > 0); the
// ranges ModelFor accepts keep every result within 64 bits.
Fraction Make(Wide numerator, Wide denominator) {
    const Wide g = Gcd(numerator, denominator);
    if (g > 1) {
        numerator /= g;
        denominator /= g;
    }
    return {static_cast<std::int64_t>(numerator), static_cast<std::int64_t>(denominator)};
}

Fraction Multiply(Fraction a, Fraction b) {
    return Make(Wide{a.numerator} * b.numerator, Wide{a.denominator} * b.denominator);
}

Wide FloorDivide(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
    return quotient;
}

Wide CeilDivide(Wide numerator, Wide denominator) { return -FloorDivide(-numerator, denominator); }

std::uint32_t Count(Wide value) {
    return static_cast<std::uint32_t>(std::clamp<Wide>(value, 0, kMostCount));
}

// floor(packets / (factor x fraction)), at least `least`.
std::uint32_t FloorAtLeast(std::uint32_t least, std::uint32_t packets, std::int64_t factor, Fraction fraction) {
    return std::max(least, Count(FloorDivide(Wide{packets} * fraction.denominator, Wide{factor} * fraction.numerator)));
}

// A nanosecond time from a time in seconds (exact, then rounded down).
std::int64_t FloorNsOf(Wide numerator, Wide denominator) {
    return static_cast<std::int64_t>(FloorDivide(numerator * kNsPerSecond, denominator));
}

// Per raster: the frame's lines, its active lines for RACTIVE, and the lines
// of the frame before the default first read (TRO_DEFAULT = lines / total x
// the frame's period). Progressive rasters read gapped over 1080/1125 of the
// period whatever their size (720/750, 2160/2250 and 4320/4500 are the same
// ratio); an interlaced field reads over the active share of its raster,
// 487 of 525 lines for the 480- and 486-line ones.
struct RasterLines {
    std::uint32_t activeLines;
    bool interlaced;
    std::uint32_t total;
    std::uint32_t activeForRatio;
    std::uint32_t troLines;
};

constexpr RasterLines kRasters[] = {
    {720, false, 750, 720, 28},     {1080, false, 1125, 1080, 43}, {2160, false, 2250, 2160, 86},
    {4320, false, 4500, 4320, 172}, {1080, true, 1125, 1080, 22},  {576, true, 625, 576, 26},
    {480, true, 525, 487, 20},      {486, true, 525, 487, 20},
};

}  // namespace

const char* SenderTypeName(SenderType type) {
    switch (type) {
    case SenderType::kNarrow: return "narrow";
    case SenderType::kNarrowLinear: return "narrow-linear";
    case SenderType::kWide: return "wide";
    }
    return "?";
}

std::string ModelFor(SenderType type, const Raster& raster, std::uint32_t packetsPerPicture, ModelNumbers& out) {
    const RasterLines* lines = nullptr;
    for (const RasterLines& known : kRasters)
        if (known.activeLines == raster.activeLines && known.interlaced == raster.interlaced) lines = &known;
    if (lines == nullptr || raster.width == 0)
        return "ST 2110-21 gives no read schedule for " + std::to_string(raster.width) + "x" +
               std::to_string(raster.activeLines) + (raster.interlaced ? "i" : "p") +
               " (known: 720p, 1080p, 2160p, 4320p, 1080i, 576i, 486i, 480i)";
    if (raster.rateNumerator == 0 || raster.rateDenominator == 0)
        return "the frame rate " + std::to_string(raster.rateNumerator) + "/" + std::to_string(raster.rateDenominator) +
               " is not a rate";
    const Fraction rate = Make(raster.rateNumerator, raster.rateDenominator);
    if (rate.numerator > kMostRateTerm || rate.denominator > kMostRateTerm ||
        rate.numerator < rate.denominator || rate.numerator > Wide{kMostPictureRate} * rate.denominator)
        return "the frame rate " + std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator) +
               " is outside 1 to " + std::to_string(kMostPictureRate) + " frames a second";
    if (packetsPerPicture == 0 || packetsPerPicture > kMostPackets)
        return std::to_string(packetsPerPicture) + " packets a picture is outside 1 to " + std::to_string(kMostPackets);

    ModelNumbers numbers;
    numbers.packetsPerPicture = packetsPerPicture;
    numbers.totalLines = lines->total;
    const Fraction frameS = Make(rate.denominator, rate.numerator);
    numbers.tFrameS = raster.interlaced ? Make(frameS.numerator, Wide{frameS.denominator} * 2) : frameS;
    numbers.rActive =
        type == SenderType::kNarrowLinear ? Fraction{1, 1} : Make(lines->activeForRatio, lines->total);
    numbers.trsS = Multiply(numbers.tFrameS, Make(numbers.rActive.numerator, Wide{numbers.rActive.denominator} * packetsPerPicture));
    // The default offset is a count of the raster's lines, each a frame's
    // period / total lines long, in a field as in a frame.
    numbers.troDefaultS = Multiply(frameS, Make(lines->troLines, lines->total));
    numbers.tDrainS =
        Make(Wide{numbers.tFrameS.numerator} * kBetaDenominator, Wide{numbers.tFrameS.denominator} * packetsPerPicture * kBetaNumerator);
    if (type == SenderType::kWide) {
        numbers.cmax = FloorAtLeast(16, packetsPerPicture, 21600, numbers.tFrameS);
        numbers.vrxFull = FloorAtLeast(720, packetsPerPicture, 300, numbers.tFrameS);
    } else {
        numbers.cmax = FloorAtLeast(4, packetsPerPicture, 43200, Multiply(numbers.rActive, numbers.tFrameS));
        numbers.vrxFull = FloorAtLeast(8, packetsPerPicture, 27000, numbers.tFrameS);
    }
    out = numbers;
    return {};
}

std::int64_t FloorNs(Fraction seconds) {
    return seconds.denominator > 0 ? FloorNsOf(seconds.numerator, seconds.denominator) : 0;
}

std::int64_t AlignmentNs(const ModelNumbers& numbers, std::int64_t pictureIndex) {
    if (numbers.tFrameS.denominator <= 0) return 0;
    return FloorNsOf(Wide{pictureIndex} * numbers.tFrameS.numerator, numbers.tFrameS.denominator);
}

std::int64_t FirstReadNs(const ModelNumbers& numbers, std::int64_t pictureIndex, Fraction troS) {
    // The alignment point in whole nanoseconds and what is left of it (in
    // 1 / period's denominator ns), then the offset added to that rest: each
    // product stays within 128 bits for any picture index and offset.
    // Fractions not made by ModelFor: a period or offset without a positive
    // denominator counts as none.
    if (numbers.tFrameS.denominator <= 0) return 0;
    if (troS.denominator <= 0) troS = {0, 1};
    const Wide periodDenominator = numbers.tFrameS.denominator;
    const Wide scaled = Wide{pictureIndex} * numbers.tFrameS.numerator * kNsPerSecond;
    const Wide whole = FloorDivide(scaled, periodDenominator);
    const Wide rest = scaled - whole * periodDenominator;
    const Wide offset = FloorDivide(rest * troS.denominator + Wide{troS.numerator} * kNsPerSecond * periodDenominator,
                                    periodDenominator * troS.denominator);
    return static_cast<std::int64_t>(whole + offset);
}

std::int64_t ReadTimeNs(const ModelNumbers& numbers, std::int64_t firstReadNs, std::uint32_t position) {
    if (numbers.trsS.denominator <= 0) return firstReadNs;
    return firstReadNs + FloorNsOf(Wide{position} * numbers.trsS.numerator, numbers.trsS.denominator);
}

NetworkBucket::NetworkBucket(Fraction tDrainS) {
    const Fraction ns = Make(Wide{tDrainS.numerator} * kNsPerSecond, tDrainS.denominator);
    // A drain of no time would never hold anything: the shortest the
    // nanosecond clock tells apart stands in for it.
    drainNumerator_ = ns.numerator > 0 && ns.denominator > 0 ? ns.numerator : 1;
    drainDenominator_ = ns.numerator > 0 && ns.denominator > 0 ? ns.denominator : 1;
}

std::uint32_t NetworkBucket::Arrive(std::int64_t arrivalNs) {
    const Wide at = Wide{arrivalNs} * drainDenominator_;
    if (!started_ || emptyAtScaled_ < at) emptyAtScaled_ = at;
    started_ = true;
    emptyAtScaled_ += drainNumerator_;
    return Count(CeilDivide(emptyAtScaled_ - at, drainNumerator_));
}

std::uint32_t NetworkBucket::LevelAt(std::int64_t atNs) const {
    if (!started_) return 0;
    return Count(CeilDivide(emptyAtScaled_ - Wide{atNs} * drainDenominator_, drainNumerator_));
}

ReceiverBuffer::ReceiverBuffer(const ModelNumbers& numbers) : packets_(numbers.packetsPerPicture) {
    const Fraction ns = Make(Wide{numbers.trsS.numerator} * kNsPerSecond, numbers.trsS.denominator);
    trsNumerator_ = ns.numerator > 0 && ns.denominator > 0 ? ns.numerator : 1;
    trsDenominator_ = ns.numerator > 0 && ns.denominator > 0 ? ns.denominator : 1;
}

void ReceiverBuffer::StartPicture(std::int64_t firstReadNs) {
    firstReadNs_ = firstReadNs;
    arrived_ = 0;
}

ReceiverBuffer::Arrival ReceiverBuffer::Arrive(std::int64_t arrivalNs, std::uint32_t position) {
    Arrival arrival;
    const Wide sinceFirstRead = Wide{arrivalNs} - firstReadNs_;
    // Packet k (from 0) is read at firstRead + k x TRS.
    const Wide read = FloorDivide(Wide{position} * trsNumerator_, trsDenominator_);
    if (sinceFirstRead > read)
        arrival.lateNs = static_cast<std::int64_t>(std::min<Wide>(sinceFirstRead - read, std::numeric_limits<std::int64_t>::max()));
    if (arrived_ < kMostCount) ++arrived_;
    // Reads done so far, of at most the picture's packets and this one's
    // place; the packets from this place back not yet read are in the buffer.
    const Wide places = Wide{position} + 1;
    Wide reads = sinceFirstRead < 0 ? 0 : FloorDivide(sinceFirstRead * trsDenominator_, trsNumerator_) + 1;
    reads = std::clamp<Wide>(reads, 0, std::min<Wide>(places, packets_));
    arrival.level = std::min(arrived_, Count(places - reads));
    return arrival;
}

}  // namespace kestrum::st2110_21
