// The send thread: one wake-up per frame period on the reference clock, then
// the frame's packets spread over the period's active part (ST 2110-21): each
// picture's packets are due one every TRS after TRO from the picture's
// start and leave in bursts, less than CMAX ahead of their times, as large as
// the wide (or narrow) sender's leaky bucket has room for. Audio packets
// leave as their last sample's time passes; the ancillary packet of each
// field at the field's start.
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "outputs/common/format/format_math.h"
#include "outputs/st2110/device/output_core.h"
#include "platform/kernel/thread_priority_choice.h"

namespace kestrum::st2110 {
namespace {

// The frame is taken this long before its period starts: the program's
// last moment to commit it.
constexpr std::int64_t kTakeAheadNs = 2'000'000;
// A frame whose first packet leaves later than this after its time counts
// as started late.
constexpr std::int64_t kLateStartNs = 1'000'000;
// An audio packet leaves at most this long after its time when a wake-up
// for video comes then anyway.
constexpr std::int64_t kAudioWaitNs = 100'000;
// The longest wait for the bucket that is spun when packets are late.
constexpr std::int64_t kLongestSpinNs = 100'000;
// Sleeps shorter than this are not worth the wake-up.
constexpr std::int64_t kShortestSleepNs = 3'000;

// Lines of the whole frame for the active lines of the common formats, so
// the active part of the period is RACTIVE = active / total.
double ActiveRatio(std::int32_t height) {
    switch (height) {
        case 2160: return 2160.0 / 2250.0;
        case 1080: return 1080.0 / 1125.0;
        case 720: return 720.0 / 750.0;
        case 576: return 576.0 / 625.0;
        case 486:
        case 480: return 487.0 / 525.0;
        default: return 0.95;
    }
}

// The sender's bucket `sinceNs` after it held `level` packets: it drains one
// packet per `drainNs`.
double BucketLevel(double level, std::int64_t sinceNs, double drainNs) {
    return std::max(0.0, level - static_cast<double>(sinceNs) / drainNs);
}

}  // namespace

std::uint32_t OutputCore::VideoTimestamp(std::uint64_t frame, int picture) const {
    if (picture == 0) return RtpTimestampOfFrame(frame, rate_, 90000);
    // The second field is sampled half a frame period later.
    const FrameRate fields{rate_.numerator * 2, rate_.denominator};
    return RtpTimestampOfFrame(frame * 2 + 1, fields, 90000);
}

void OutputCore::SendLoop(std::uint64_t firstFrame) {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // the pacing sleeps are a few microseconds
    if (plan_.realtimePriority > 0) {
        // Within the range this system's SCHED_FIFO offers, as the playout's
        // own raise does.
        sched_param priority{};
        priority.sched_priority = ClampRealtimePriority(plan_.realtimePriority, sched_get_priority_min(SCHED_FIFO),
                                                        sched_get_priority_max(SCHED_FIFO));
        if (const int failed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority); failed != 0)
            std::fprintf(stderr, "kestrum st2110 output '%s': no real-time priority %d for the send thread: %s\n",
                         name_.c_str(), priority.sched_priority, std::strerror(failed));
    }
    std::uint64_t frame = firstFrame;
    const std::int64_t periodNs = FrameStartNs(1, rate_);
    while (!stopping_) {
        clock_.SleepUntilNs(FrameStartNs(frame, rate_) - kTakeAheadNs);
        if (stopping_) break;
        const std::int64_t now = clock_.NowNs();
        if (now > FrameStartNs(frame, rate_) + periodNs) {
            // Woken too late for whole periods: leave them out and go on with
            // the next frame that can still start on time.
            const std::uint64_t next = FirstFrameAtOrAfter(now + kTakeAheadNs, rate_);
            std::lock_guard lock(stateMutex_);
            stats_.framesSkipped += next - frame;
            frame = next;
            continue;
        }
        TakeFrame(frame);
        SendFrame(frame);
        ReportSendErrors(clock_.NowNs());
        ++frame;
    }
}

void OutputCore::TakeFrame(std::uint64_t frame) {
    {
        std::lock_guard lock(stateMutex_);
        position_ = frame;
        queue_.DiscardBefore(frame);
        if (St2110Frame* due = queue_.Due(frame)) {
            queue_.Release(*due);
            std::swap(sending_, *due);
            ++stats_.framesPlayed;
            playedAny_ = true;
        } else {
            sending_.Clear(frame);
            if (playedAny_) ++stats_.framesMissing;
            else ++stats_.framesBeforeFirst;
        }
    }
    SetEvent(event_.Get());
}

void OutputCore::SendFrame(std::uint64_t frame) {
    // A controller's new route (IS-05) takes effect here, between two frames.
    video_.TakeStagedRoute();
    audio_.TakeStagedRoute();
    anc_.TakeStagedRoute();
    const std::int64_t frameStart = FrameStartNs(frame, rate_);
    const std::int64_t periodNs = FrameStartNs(frame + 1, rate_) - frameStart;
    const std::int64_t pictureNs = periodNs / pictureCount_;
    const double active = ActiveRatio(entry_.video.height);
    // A wake-up costs far more than a packet, so each one sends as many as
    // the sender type's bucket takes: the thread sleeps until the bucket has
    // room for half of CMAX, and what drains while it wakes goes too. The
    // bucket drains faster than the packets are due, so a late wake-up is
    // caught up; packets may leave up to `lead` ahead of their times, so a
    // late wake-up eats into that lead before any packet is late. The bucket
    // is kept one packet below CMAX: a receiver counts whole packets from its
    // own receive times.
    const double ceiling = static_cast<double>(cmax_) - 1.0;
    const std::size_t lead = cmax_ - 1;
    const std::size_t burst = std::max<std::size_t>(1, cmax_ / 2);

    // Video: headers of every packet now, payloads straight from the rows.
    std::int64_t start[2] = {};
    double trsNs[2] = {};
    double drainNs[2] = {};
    std::size_t next[2] = {};
    const std::int32_t firstField = interlaced_ ? outputs::FirstField(entry_.video) : 0;
    for (std::int32_t k = 0; k < pictureCount_; ++k) {
        Picture& picture = pictures_[k];
        const std::uint8_t* rows = sending_.has[k] ? sending_.pictures[k].data() : picture.black.data();
        const std::int32_t order = k == firstField ? 0 : 1;  // 0: sent in the first half of the frame
        const std::uint32_t timestamp = VideoTimestamp(frame, order);
        for (std::size_t i = 0; i < picture.packets.size(); ++i) {
            const VideoPacketLayout& layout = picture.packets[i];
            std::uint8_t* header = picture.headers.data() + i * kVideoHeaderBytes;
            WriteVideoHeaders(header, layout, k == 1, 96, videoSequence_++, timestamp, videoSsrc_);
            picture.outgoing[i] = {header, kVideoHeaderBytes, rows + layout.dataOffset, layout.dataBytes};
        }
        // TRO: the part of the picture's time before its first active line.
        start[k] = frameStart + order * pictureNs + static_cast<std::int64_t>(pictureNs * (1.0 - active) * 0.9);
        trsNs[k] = pictureNs * active / static_cast<double>(picture.packets.size());
        // ST 2110-21's network model drains one packet per TDRAIN.
        drainNs[k] = pictureNs / static_cast<double>(picture.packets.size()) / 1.1;
    }

    // Audio: what the program put, or silence of the frame's length.
    std::deque<TimedPacket>& audio = audioPending_;
    if (hasAudio_) {
        if (sending_.audio.empty()) {
            sending_.audio.assign(SamplesOfFrame(frame, rate_, audioShape_.sampleRate) *
                                      static_cast<std::size_t>(outputs::SampleFrameBytes(entry_.audio.channels)),
                                  0);
        }
        // After skipped periods the samples go on at this frame's media
        // clock, not where the last ones stopped.
        const std::uint64_t frameSample = MediaClockAtFrame(frame, rate_, audioShape_.sampleRate);
        const std::uint64_t expected = audioPacketiser_->nextSample();
        if (expected + audioShape_.samplesPerPacket < frameSample ||
            frameSample + audioShape_.samplesPerPacket < expected)
            audioPacketiser_->Restart(frameSample);
        audioPackets_.clear();
        std::uint64_t firstSample = audioPacketiser_->nextPacketSample();
        audioPacketiser_->Push(sending_.audio, audioPackets_);
        for (auto& bytes : audioPackets_) {
            firstSample += audioShape_.samplesPerPacket;
            // Due when its last sample has been taken.
            const std::uint64_t rate = audioShape_.sampleRate;
            const auto due = static_cast<std::int64_t>(firstSample / rate * 1'000'000'000u +
                                                       firstSample % rate * 1'000'000'000u / rate);
            audio.push_back({due, std::move(bytes)});
        }
    }

    // Ancillary data: one RTP packet per field, marker set; a field without
    // ancillary data gets one with ANC_Count 0 (ST 2110-40 keeps a packet in
    // every field or frame; RFC 8331 defines the empty one).
    std::vector<TimedPacket> anc;
    if (hasAnc_) {
        for (std::int32_t k = 0; k < pictureCount_; ++k) {
            const rtp::AncFieldBits bits = !interlaced_ ? rtp::AncFieldBits::Progressive
                                               : k == 0     ? rtp::AncFieldBits::FirstField
                                                            : rtp::AncFieldBits::SecondField;
            const std::uint32_t sequence = ancSequence_++;
            const std::int32_t order = k == firstField ? 0 : 1;
            const rtp::RtpHeaderFields header{static_cast<std::uint16_t>(sequence), VideoTimestamp(frame, order),
                                                  ancSsrc_, 100, true};
            auto bytes = rtp::BuildAncRtpPacket(header, static_cast<std::uint16_t>(sequence >> 16), bits,
                                                    sending_.anc[k]);
            if (bytes.empty()) continue;
            {
                std::lock_guard lock(stateMutex_);
                stats_.ancPacketsSent += sending_.anc[k].size();
            }
            anc.push_back({frameStart + order * pictureNs, std::move(bytes)});
        }
    }

    std::sort(anc.begin(), anc.end(), [](const TimedPacket& a, const TimedPacket& b) { return a.dueNs < b.dueNs; });
    // Audio packets due after the next frame is taken wait for its loop.
    const std::int64_t leaveAt = FrameStartNs(frame + 1, rate_) - kTakeAheadNs;
    std::size_t ancNext = 0;
    bool firstSent = false;
    // The sender's own view of ST 2110-21's network model: a bucket that
    // drains one packet per TDRAIN, filled by each send; its peak against
    // CMAX.
    double bucket = 0;  // one stream on the wire: both fields fill the same bucket
    double bucketPeak = 0;
    std::int64_t lastSend = 0;
    for (int guard = 0; guard < 1'000'000 && !stopping_; ++guard) {
        const std::int64_t now = clock_.NowNs();
        std::int64_t wake = INT64_MAX;
        bool behind = false;
        for (; ancNext < anc.size() && anc[ancNext].dueNs <= now; ++ancNext) {
            const OutgoingPacket packet{anc[ancNext].bytes.data(), anc[ancNext].bytes.size(), nullptr, 0};
            anc_.Send(&packet, 1);
        }
        if (ancNext < anc.size()) wake = std::min(wake, anc[ancNext].dueNs);
        for (std::int32_t k = 0; k < pictureCount_; ++k) {
            Picture& picture = pictures_[k];
            const std::size_t total = picture.packets.size();
            if (next[k] >= total) continue;
            // A field's packets follow the whole of the field before (RTP
            // sequence order on the wire), however late that one is.
            if (k > 0 && next[k - 1] < pictures_[k - 1].packets.size()) continue;
            const double trs = trsNs[k];
            if (now >= start[k]) {
                // Packets due by now, plus the lead; as many as the bucket
                // has room for.
                const auto due = static_cast<std::size_t>(static_cast<double>(now - start[k]) / trs) + 1;
                const std::size_t allowed = std::min(total, due + lead);
                const double level = BucketLevel(bucket, now - lastSend, drainNs[k]);
                const auto room = static_cast<std::size_t>(std::max(0.0, ceiling - level));
                const std::size_t count = allowed > next[k] ? std::min(allowed - next[k], room) : 0;
                if (count > 0) {
                    if (!firstSent) {
                        firstSent = true;
                        if (now > std::min(start[0], pictureCount_ == 2 ? start[1] : start[0]) + kLateStartNs) {
                            std::lock_guard lock(stateMutex_);
                            ++stats_.lateStarts;
                        }
                    }
                    video_.Send(&picture.outgoing[next[k]], count);
                    // The packets are counted in when the send returned: they
                    // have all left by then, however long it took.
                    const std::int64_t sent = clock_.NowNs();
                    bucket = BucketLevel(bucket, sent - lastSend, drainNs[k]) + static_cast<double>(count);
                    bucketPeak = std::max(bucketPeak, bucket);
                    lastSend = sent;
                    next[k] += count;
                }
            }
            if (next[k] >= total) continue;
            behind = behind || clock_.NowNs() >= start[k] + static_cast<std::int64_t>(trs * static_cast<double>(next[k]));
            // Wake when both the bucket and the lead allow a whole burst.
            const std::size_t wanted = std::min(burst, total - next[k]);
            const double drainedAt =
                static_cast<double>(lastSend) + (bucket - (ceiling - static_cast<double>(wanted))) * drainNs[k];
            const double leadAt =
                static_cast<double>(start[k]) + (static_cast<double>(next[k] + wanted) - static_cast<double>(lead)) * trs;
            const double at = std::max({drainedAt, leadAt, static_cast<double>(start[k])});
            wake = std::min(wake, static_cast<std::int64_t>(std::ceil(at)));
        }
        for (; !audio.empty() && audio.front().dueNs <= now; audio.pop_front()) {
            const OutgoingPacket packet{audio.front().bytes.data(), audio.front().bytes.size(), nullptr, 0};
            audio_.Send(&packet, 1);
        }
        if (!audio.empty() && (wake != INT64_MAX || audio.front().dueNs < leaveAt)) {
            // An audio packet due a little before a wake-up for video waits
            // for it: one wake-up fewer.
            const std::int64_t due = audio.front().dueNs;
            if (wake == INT64_MAX || wake > due + kAudioWaitNs) wake = std::min(wake, due);
        }
        if (wake == INT64_MAX) break;
        // Behind the packets' times, only the bucket holds the next burst
        // back: that short wait is spun, since a sleep ends late (tens of
        // microseconds on a virtual machine's timer) and a stream that is
        // behind would fall further behind with each.
        const std::int64_t wait = wake - clock_.NowNs();
        if (wait > (behind ? kLongestSpinNs : kShortestSleepNs)) clock_.SleepUntilNs(wake);
    }
    if (bucketPeak > static_cast<double>(cmax_)) {
        std::uint64_t overruns = 0;
        {
            std::lock_guard lock(stateMutex_);
            overruns = ++stats_.pacingOverruns;
        }
        // The SDP states the sender type: say at once when it stops being true.
        if (overruns == 1)
            std::fprintf(stderr,
                         "kestrum st2110 output '%s': frame %llu overfilled the %s sender's bucket (%.0f packets, "
                         "CMAX %u): the stream does not meet the type its SDP states\n",
                         name_.c_str(), static_cast<unsigned long long>(frame),
                         plan_.pacing == Pacing::Narrow ? "narrow" : "wide", bucketPeak, cmax_);
    }
}

}  // namespace kestrum::st2110
