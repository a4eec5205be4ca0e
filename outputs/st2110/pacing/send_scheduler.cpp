#include "outputs/st2110/pacing/send_scheduler.h"

#include <algorithm>

namespace kestrum::st2110 {
namespace {

// An audio or ancillary packet due this little before a video wake-up
// waits for it.
constexpr std::int64_t kTimedWaitNs = 100'000;
// A wait shorter than this is spun: a wake-up costs about 18 us of CPU
// here, so a sleep would save nothing.
constexpr std::int64_t kSpunWaitNs = 18'000;
// How late a sleep ends here at the median, until the thread has told, and
// the most a sleep is started early.
constexpr std::int64_t kTypicalWakeLateNs = 21'000;
constexpr std::int64_t kLongestWakeLateNs = 60'000;

}  // namespace

SendScheduler::SendScheduler(const PacingPlan& plan)
    : plan_(plan),
      bucket_(plan.model.tDrainS),
      shortestSendNs_(plan.bucketCeiling + 1, kNeverNs),
      wakeLateNs_(kTypicalWakeLateNs) {}

void SendScheduler::WokeLate(std::int64_t lateNs) {
    // The median, so that a stall now and then does not make every sleep
    // start early (and a thread that spins reports nothing to bring it back);
    // a signal's early end counts as on time.
    constexpr std::uint32_t kKept = sizeof wakeLatesNs_ / sizeof wakeLatesNs_[0];
    wakeLatesNs_[sleeps_++ % kKept] = std::clamp<std::int64_t>(lateNs, 0, kLongestWakeLateNs);
    const std::uint32_t kept = std::min(sleeps_, kKept);
    std::int64_t sorted[kKept];
    std::copy(wakeLatesNs_, wakeLatesNs_ + kept, sorted);
    std::nth_element(sorted, sorted + kept / 2, sorted + kept);
    wakeLateNs_ = sorted[kept / 2];
}

void SendScheduler::AddPicture(std::int64_t firstReadNs) {
    pictures_.push_back(firstReadNs);
    ++picturesAdded_;
}

void SendScheduler::AddTimed(SendStream stream, std::int64_t dueNs) {
    if (stream == SendStream::kAudio) audio_.push_back(dueNs);
    if (stream == SendStream::kAnc) anc_.push_back(dueNs);
}

const std::deque<std::int64_t>& SendScheduler::Timed(SendStream stream) const {
    return stream == SendStream::kAudio ? audio_ : anc_;
}

std::int64_t SendScheduler::ReadNs(std::uint32_t position) const {
    return st2110_21::ReadTimeNs(plan_.model, pictures_.front(), position);
}

std::int64_t SendScheduler::SendEstimateNs(std::uint32_t count) const {
    // A send's time grows with its packets from a fixed part, so one of
    // `count` takes at least count / c of the shortest send of c >= count.
    std::int64_t shortest = kNeverNs;
    for (std::uint32_t c = 1; c < shortestSendNs_.size(); ++c) {
        if (shortestSendNs_[c] == kNeverNs) continue;
        shortest = std::min(shortest, c <= count ? shortestSendNs_[c] : shortestSendNs_[c] * count / c);
    }
    return shortest == kNeverNs ? 0 : shortest;
}

SendScheduler::Video SendScheduler::NextVideo(std::int64_t nowNs) const {
    Video video;
    if (pictures_.empty()) return video;
    const std::uint32_t total = plan_.model.packetsPerPicture;
    const std::uint32_t burst = plan_.burstPackets;
    const std::uint32_t ceiling = plan_.bucketCeiling;
    // Packets whose pace has come: those read within the lead from now, and
    // a burst's worth after the first of them.
    const std::uint32_t due = ReadsDueBy(plan_.model, pictures_.front(), nowNs + plan_.leadNs);
    const std::uint32_t allowed = due == 0 ? 0 : std::min(total, due + burst - 1);
    const std::uint32_t available = allowed > next_ ? allowed - next_ : 0;
    auto roomAt = [&](std::int64_t atNs) {
        const std::uint32_t level = bucket_.LevelAt(atNs);
        return level < ceiling ? ceiling - level : 0;
    };
    // A wake-up costs far more than a packet: the pace wakes the thread for
    // a whole burst (or the rest of the picture), and a send goes when the
    // bucket has room for at least `least` of the packets due. The room above
    // `least` is what a late wake-up finds drained meanwhile, so a thread
    // that waits for the bucket loses nothing by sleeping.
    const std::uint32_t wanted = std::min(burst, total - next_);
    const std::uint32_t least = std::min(plan_.leastSendPackets, wanted);
    const std::int64_t sendNs = SendEstimateNs(least);
    video.deadlineNs = ReadNs(next_);
    if (available >= wanted) {
        // A larger send returns later still, when the bucket has drained more.
        const std::uint32_t count = std::min(available, roomAt(nowNs + sendNs));
        if (count >= least) {
            video.count = count;
            return video;
        }
    }
    // The pace allows `wanted` once the packet a burst before the last of
    // them is due within the lead.
    const std::uint32_t pacing = next_ + wanted > burst ? next_ + wanted - burst : 0;
    const std::int64_t paceNs = std::max(nowNs, ReadNs(pacing) - plan_.leadNs);
    video.wakeNs = paceNs;
    video.behind = available >= wanted;
    if (const std::uint32_t room = roomAt(paceNs + sendNs); room < least) {
        // The first nanosecond the bucket has room: the level falls by one a
        // TDRAIN, so it is at most that many TDRAIN away.
        std::int64_t low = paceNs;
        std::int64_t high = paceNs + CeilNsOf(plan_.model.tDrainS, least - room);
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            if (roomAt(middle + sendNs) >= least) high = middle;
            else low = middle + 1;
        }
        video.wakeNs = high;
    }
    return video;
}

SendStep SendScheduler::Next(std::int64_t nowNs) const {
    SendStep step;
    for (const SendStream stream : {SendStream::kAnc, SendStream::kAudio}) {
        const std::deque<std::int64_t>& timed = Timed(stream);
        const auto due = std::find_if(timed.begin(), timed.end(), [&](std::int64_t at) { return at > nowNs; });
        if (due == timed.begin()) continue;
        step.stream = stream;
        step.count = static_cast<std::uint32_t>(due - timed.begin());
        return step;
    }
    const Video video = NextVideo(nowNs);
    if (video.count > 0) {
        step.stream = SendStream::kVideo;
        step.picture = picturesAdded_ - pictures_.size();
        step.first = next_;
        step.count = video.count;
        return step;
    }
    step.wakeNs = video.wakeNs;
    if (video.wakeNs != kNeverNs) {
        // A sleep ends late: behind the pace it starts that much early; close
        // to the next read the rest is spun.
        const std::int64_t sleepNs = std::min(video.wakeNs - (video.behind ? wakeLateNs_ : 0),
                                              video.deadlineNs - plan_.wakeAllowanceNs);
        step.sleepUntilNs = sleepNs - nowNs < kSpunWaitNs ? nowNs : sleepNs;
    }
    for (const SendStream stream : {SendStream::kAnc, SendStream::kAudio}) {
        const std::deque<std::int64_t>& timed = Timed(stream);
        if (timed.empty()) continue;
        const std::int64_t due = timed.front();
        if (video.wakeNs != kNeverNs && due <= video.wakeNs && video.wakeNs - due <= kTimedWaitNs) continue;
        step.wakeNs = std::min(step.wakeNs, due);
        step.sleepUntilNs = std::min(step.sleepUntilNs, due);  // a little late does audio no harm
    }
    return step;
}

void SendScheduler::Sent(const SendStep& step, std::int64_t callNs, std::int64_t returnNs) {
    switch (step.stream) {
    case SendStream::kVideo: {
        if (pictures_.empty()) return;
        for (std::uint32_t i = 0; i < step.count; ++i) bucket_.Arrive(returnNs);
        if (step.count < shortestSendNs_.size()) {
            std::int64_t& shortest = shortestSendNs_[step.count];
            shortest = std::min(shortest, std::max<std::int64_t>(0, returnNs - callNs));
        }
        next_ += step.count;
        if (next_ >= plan_.model.packetsPerPicture) {
            pictures_.pop_front();
            next_ = 0;
        }
        return;
    }
    case SendStream::kAudio:
    case SendStream::kAnc: {
        std::deque<std::int64_t>& timed = step.stream == SendStream::kAudio ? audio_ : anc_;
        timed.erase(timed.begin(), timed.begin() + std::min<std::size_t>(step.count, timed.size()));
        return;
    }
    case SendStream::kNone: return;
    }
}

}  // namespace kestrum::st2110
