// What the send thread sends next and when: a pure unit on a plan, the
// pictures and timed packets given to it, and the time it is asked at. The
// send thread only sleeps, spins and sends as the steps say; tests drive it
// with a made-up clock.
//
// Video: packet p of a picture is read at R(p) = first read + p x TRS. A
// wake-up at R(p) - lead sends the burst from p (its packets up to a burst
// ahead of their pace) as far as the network bucket's ceiling allows. The
// bucket counts the packets in when their send returned, as the receiver
// sees them no earlier; a send is planned to return after the shortest time
// a send of its size has taken so far, so one that takes as long arrives
// when the bucket has room, and one that takes longer only leaves it lower
// (a shortest time over a window of recent sends let a quicker send
// overfill the bucket). After
// a stall the packets that fell due go as fast as the bucket drains (one per
// TDRAIN, within the ceiling), which gains on the reads until the lead is
// back. A wait for the pace may end late (the lead absorbs it, and the pace
// is absolute); a wait for the bucket starts its sleep as much early as
// sleeps have lately ended late and spins the rest, since a late send there
// loses drain for good. A wait whose next read is closer than a wake-up's
// lateness is spun. A picture's packets follow the whole of the picture before (RTP
// sequence order), however late that one is.
//
// Audio and ancillary packets leave once their due time has passed; one due
// a little before a video wake-up waits for it (one wake-up fewer).
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "outputs/st2110/pacing/pacing_plan.h"

namespace kestrum::st2110 {

enum class SendStream : std::uint8_t { kNone, kVideo, kAudio, kAnc };

inline constexpr std::int64_t kNeverNs = std::numeric_limits<std::int64_t>::max();

struct SendStep {
    SendStream stream = SendStream::kNone;
    std::uint64_t picture = 0;  // video: the picture's number, counted from 0 in the order added
    std::uint32_t first = 0;    // video: the first packet's place in the picture
    std::uint32_t count = 0;    // packets to send now (video: from `first`; others: the oldest)
    // With nothing to send now: sleep until sleepUntilNs, spin until wakeNs,
    // then ask again. kNeverNs: nothing is left.
    std::int64_t sleepUntilNs = kNeverNs;
    std::int64_t wakeNs = kNeverNs;
};

class SendScheduler {
public:
    explicit SendScheduler(const PacingPlan& plan);

    // A picture of the plan's NPACKETS to send after those added before.
    void AddPicture(std::int64_t firstReadNs);
    // An audio or ancillary packet due at `dueNs` (in due order per stream).
    void AddTimed(SendStream stream, std::int64_t dueNs);

    SendStep Next(std::int64_t nowNs) const;
    // `step`'s packets left in a send called at `callNs` that returned at
    // `returnNs`.
    void Sent(const SendStep& step, std::int64_t callNs, std::int64_t returnNs);
    // A sleep ended `lateNs` after its deadline: sleeps are planned as much
    // early as the median of the last ones, and the rest is spun.
    void WokeLate(std::int64_t lateNs);

    bool VideoDone() const { return pictures_.empty(); }
    // Gives up the video not yet sent (the send thread is stopping).
    void DropVideo() {
        pictures_.clear();
        next_ = 0;
    }
    std::uint64_t PicturesAdded() const { return picturesAdded_; }
    // The read time of packet `position` of the picture at the front.
    std::int64_t ReadNs(std::uint32_t position) const;

private:
    struct Video {
        std::uint32_t count = 0;
        std::int64_t wakeNs = kNeverNs;
        std::int64_t deadlineNs = kNeverNs;  // the next packet's read
        bool behind = false;                 // the bucket, not the pace, holds the packets back
    };
    Video NextVideo(std::int64_t nowNs) const;
    const std::deque<std::int64_t>& Timed(SendStream stream) const;

    PacingPlan plan_;
    std::deque<std::int64_t> pictures_;  // first reads of the pictures not yet sent
    std::uint64_t picturesAdded_ = 0;
    std::uint32_t next_ = 0;  // of the front picture
    st2110_21::NetworkBucket bucket_;
    // The shortest a send of `count` packets may take, by the sends so far.
    std::int64_t SendEstimateNs(std::uint32_t count) const;
    // The shortest send of each size so far (index: packets); kNeverNs: none.
    std::vector<std::int64_t> shortestSendNs_;
    std::int64_t wakeLatesNs_[15] = {};  // of the last sleeps, the oldest overwritten
    std::uint32_t sleeps_ = 0;
    std::int64_t wakeLateNs_;            // their median
    std::deque<std::int64_t> audio_, anc_;
};

}  // namespace kestrum::st2110
