// The sender's own judgement of the type its SDP declares, picture by
// picture, by the ST 2110-21 model on its own send times: the network
// bucket (Cinst against CMAX) and the virtual receiver buffer (lateness
// against the read schedule, level against VRX_FULL). A packet counts as
// sent when the send that carried it returned, which no packet precedes.
#pragma once

#include <cstdint>

#include "outputs/st2110/pacing/pacing_plan.h"

namespace kestrum::st2110 {

struct PictureVerdict {
    std::uint32_t cinstPeak = 0;
    std::uint32_t levelPeak = 0;   // of the receiver buffer
    std::uint32_t latePackets = 0;  // after their reads
    std::int64_t latestNs = 0;      // the most one of them was late
    std::int64_t firstLateNs = 0;   // how late the picture's first packet was (0: on time)
    bool WithinType(const st2110_21::ModelNumbers& model) const {
        return cinstPeak <= model.cmax && levelPeak <= model.vrxFull && latePackets == 0;
    }
};

class TypeCheck {
public:
    explicit TypeCheck(const PacingPlan& plan);

    // The packets [first, first + count) of the picture whose reads start
    // at `firstReadNs` left by `sentNs` (a picture's packets come in order;
    // packet 0 starts the picture).
    void Sent(std::int64_t firstReadNs, std::uint32_t first, std::uint32_t count, std::int64_t sentNs);
    // The picture being judged, so far; complete once its last packet is in.
    const PictureVerdict& Current() const { return current_; }
    bool PictureComplete() const { return received_ >= model_.packetsPerPicture; }

private:
    st2110_21::ModelNumbers model_;
    st2110_21::NetworkBucket bucket_;  // one stream: every picture fills the same bucket
    st2110_21::ReceiverBuffer buffer_;
    PictureVerdict current_;
    std::uint32_t received_ = 0;
};

}  // namespace kestrum::st2110
