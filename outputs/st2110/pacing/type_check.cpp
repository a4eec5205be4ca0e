/*
 * Runs each sent packet through the network bucket and the receiver buffer and folds the results
 * into the current picture's verdict.
 */
#include "outputs/st2110/pacing/type_check.h"

#include <algorithm>

namespace kestrum::st2110 {

TypeCheck::TypeCheck(const PacingPlan& plan) : model_(plan.model), bucket_(plan.model.tDrainS), buffer_(plan.model) {}

void TypeCheck::Sent(std::int64_t firstReadNs, std::uint32_t first, std::uint32_t count, std::int64_t sentNs) {
    // The finished verdict must be read before the next picture's packet 0, which clears it.
    if (first == 0) {
        buffer_.StartPicture(firstReadNs);
        current_ = {};
        received_ = 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t position = first + i;
        // Packets of one send share sentNs, so the bucket takes them as one burst.
        current_.cinstPeak = std::max(current_.cinstPeak, bucket_.Arrive(sentNs));
        const st2110_21::ReceiverBuffer::Arrival arrival = buffer_.Arrive(sentNs, position);
        current_.levelPeak = std::max(current_.levelPeak, arrival.level);
        if (arrival.lateNs > 0) {
            ++current_.latePackets;
            current_.latestNs = std::max(current_.latestNs, arrival.lateNs);
            if (position == 0) current_.firstLateNs = arrival.lateNs;
        }
        ++received_;
    }
}

}  // namespace kestrum::st2110
