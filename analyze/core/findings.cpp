#include "analyze/core/findings.h"

#include <algorithm>
#include <cmath>

namespace kestrum::analyze {

const char* FaultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::kLostPacket: return "lost-packet";
    case FaultKind::kDuplicatePacket: return "duplicate-packet";
    case FaultKind::kReorderedPacket: return "reordered-packet";
    case FaultKind::kPacketTooLarge: return "packet-too-large";
    case FaultKind::kBurstAboveCmax: return "burst-above-cmax";
    case FaultKind::kReceiverOverflow: return "vrx-overflow";
    case FaultKind::kReceiverUnderrun: return "vrx-underrun";
    case FaultKind::kOffEpoch: return "timestamp-off-epoch";
    case FaultKind::kCadenceBreak: return "cadence-break";
    case FaultKind::kPictureIncomplete: return "picture-incomplete";
    case FaultKind::kPictureRepeated: return "repeated-picture";
    case FaultKind::kPictureSkipped: return "skipped-picture";
    case FaultKind::kPictureOutOfOrder: return "picture-out-of-order";
    case FaultKind::kWrongLevels: return "wrong-levels";
    case FaultKind::kAudioGap: return "audio-gap";
    case FaultKind::kToneBreak: return "tone-break";
    case FaultKind::kChannelsDiffer: return "channels-differ";
    case FaultKind::kAvMisaligned: return "av-misaligned";
    case FaultKind::kKeepAliveMissing: return "missing-keep-alive";
    case FaultKind::kKeepAliveNumber: return "keep-alive-number";
    case FaultKind::kKeepAliveInvalid: return "keep-alive-invalid";
    case FaultKind::kBadPayload: return "bad-payload";
    case FaultKind::kStreamMissing: return "stream-missing";
    case FaultKind::kFileIncomplete: return "file-incomplete";
    case FaultKind::kWrongPayloadType: return "wrong-payload-type";
    case FaultKind::kSdpMismatch: return "sdp-mismatch";
    case FaultKind::kNothingJudged: return "nothing-judged";
    }
    return "?";
}

double LogHistogram::BinStartS(int bin) { return bin <= 0 ? 0 : 1e-7 * std::pow(10.0, (bin - 1) / 10.0); }

void LogHistogram::Add(double seconds) {
    ++count;
    if (!(seconds >= 1e-7)) {  // NaN too
        ++bins[0];
        return;
    }
    const int bin = 1 + static_cast<int>(std::floor(std::log10(seconds / 1e-7) * 10.0 + 1e-9));
    ++bins[bin < kBins ? bin : kBins - 1];
}

void Series::Add(double timeS, double value) {
    // Keep at most 4096 points: when full, merge each two into one and let
    // each point stand for twice the offers from then on.
    constexpr std::size_t kMaxPoints = 4096;
    if (offered_++ % every_ != 0 && !values.empty()) {
        values.back() = std::max(values.back(), value);
        lows.back() = std::min(lows.back(), value);
        return;
    }
    if (values.size() == kMaxPoints) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < values.size(); i += 2, ++kept) {
            const std::size_t next = i + 1 < values.size() ? i + 1 : i;
            timesS[kept] = timesS[i];
            values[kept] = std::max(values[i], values[next]);
            lows[kept] = std::min(lows[i], lows[next]);
        }
        timesS.resize(kept);
        values.resize(kept);
        lows.resize(kept);
        every_ *= 2;
    }
    timesS.push_back(timeS);
    values.push_back(value);
    lows.push_back(value);
}

}  // namespace kestrum::analyze
