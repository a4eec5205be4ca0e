// The send thread: one wake-up before each frame period on the reference
// clock to take the frame, then its packets handed to the scheduler
// (outputs/st2110/pacing) with their times, and the thread only sleeps,
// spins and sends as the scheduler's steps say. Every video packet's send
// time is judged at once by the ST 2110-21 model of the declared type.
#include <algorithm>
#include <cstdio>

#include "outputs/common/format/format_math.h"
#include "outputs/st2110/device/output_core.h"
#include "platform/kernel/deadline_sleep.h"
#include "platform/kernel/thread.h"

namespace kestrum::st2110 {
namespace {

// The frame is taken this long before its period starts: the program's
// last moment to commit it.
constexpr std::int64_t kTakeAheadNs = 2'000'000;
// A frame whose first packet leaves later than this after its read counts
// as started late.
constexpr std::int64_t kLateStartNs = 1'000'000;
// Steps of one frame at most: far more than its packets and wake-ups, so a
// fault can never keep the thread in one frame.
constexpr int kMostStepsAFrame = 1'000'000;

}  // namespace

std::uint32_t OutputCore::VideoTimestamp(std::uint64_t frame, int picture) const {
    if (picture == 0) return RtpTimestampOfFrame(frame, rate_, 90000);
    // The second field is sampled half a frame period later.
    const FrameRate fields{rate_.numerator * 2, rate_.denominator};
    return RtpTimestampOfFrame(frame * 2 + 1, fields, 90000);
}

const char* OutputCore::SenderTypeText() const { return st2110_21::SenderTypeName(pacing_.type); }

void OutputCore::SendLoop(std::uint64_t firstFrame) {
    kernel::AskForPreciseWakeups();  // the pacing sleeps are tens of microseconds
    if (plan_.realtimePriority > 0) {
        const ThreadPriorityGrant grant = RaiseCallingThreadForPlayout(plan_.realtimePriority);
        if (grant.priorityClass != ThreadPriorityClass::kRealTime)
            std::fprintf(stderr, "kestrum st2110 output '%s': no real-time priority %d for the send thread: %s\n",
                         name_.c_str(), plan_.realtimePriority, grant.description.c_str());
    }
    SendScheduler scheduler(pacing_);
    TypeCheck check(pacing_);
    std::uint64_t frame = firstFrame;
    const std::int64_t periodNs = FrameStartNs(1, rate_);
    while (!stopping_) {
        clock_.SleepUntilNs(FrameStartNs(frame, rate_) - kTakeAheadNs);
        if (stopping_) break;
        const std::int64_t now = clock_.NowNs();
        if (now > FrameStartNs(frame, rate_) + periodNs) {
            // Woken too late for whole periods: their video is left out, their
            // audio goes at once, and the next frame that can still start on
            // time follows.
            const std::uint64_t next = FirstFrameAtOrAfter(now + kTakeAheadNs, rate_);
            for (; frame < next; ++frame) SkipFrame(frame, scheduler);
            RunScheduler(frame, FrameStartNs(frame, rate_) - kTakeAheadNs, scheduler, check);
            continue;
        }
        TakeFrame(frame);
        // A controller's new route (IS-05) takes effect here, between two frames.
        video_.TakeStagedRoute();
        audio_.TakeStagedRoute();
        anc_.TakeStagedRoute();
        QueueVideo(frame, scheduler);
        QueueAudio(frame, scheduler);
        QueueAnc(frame, scheduler);
        // Audio packets due after the next frame is taken wait for its turn.
        RunScheduler(frame, FrameStartNs(frame + 1, rate_) - kTakeAheadNs, scheduler, check);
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

void OutputCore::SkipFrame(std::uint64_t frame, SendScheduler& scheduler) {
    {
        std::lock_guard lock(stateMutex_);
        position_ = frame;
        queue_.DiscardBefore(frame);
        if (St2110Frame* due = queue_.Due(frame)) {
            queue_.Release(*due);
            std::swap(sending_, *due);
        } else {
            sending_.Clear(frame);
        }
        ++stats_.framesSkipped;
    }
    QueueAudio(frame, scheduler);
}

void OutputCore::QueueVideo(std::uint64_t frame, SendScheduler& scheduler) {
    // Headers of every packet now, payloads straight from the rows.
    const std::int32_t firstField = interlaced_ ? outputs::FirstField(entry_.video) : 0;
    // A frame's pictures are all sent before the next is taken; should the
    // step bound ever have cut one short, what is left is given up here.
    if (!scheduler.VideoDone()) scheduler.DropVideo();
    framePictureBase_ = scheduler.PicturesAdded();
    for (std::int32_t order = 0; order < pictureCount_; ++order) {
        const std::int32_t k = order == 0 ? firstField : 1 - firstField;
        sendOrder_[order] = k;
        Picture& picture = pictures_[k];
        const std::uint8_t* rows = sending_.has[k] ? sending_.pictures[k].data() : picture.black.data();
        const std::uint32_t timestamp = VideoTimestamp(frame, order);
        for (std::size_t i = 0; i < picture.packets.size(); ++i) {
            const VideoPacketLayout& layout = picture.packets[i];
            std::uint8_t* header = picture.headers.data() + i * kVideoHeaderBytes;
            WriteVideoHeaders(header, layout, k == 1, videoRtp_.payloadType, videoRtp_.sequence++, timestamp,
                              videoRtp_.ssrc);
            picture.outgoing[i] = {header, kVideoHeaderBytes, rows + layout.dataOffset, layout.dataBytes};
        }
        const auto pictureIndex = static_cast<std::int64_t>(frame) * pictureCount_ + order;
        scheduler.AddPicture(st2110_21::FirstReadNs(pacing_.model, pictureIndex, pacing_.troS));
    }
}

void OutputCore::QueueAudio(std::uint64_t frame, SendScheduler& scheduler) {
    if (!hasAudio_) return;
    // What the program put, or silence of the frame's length.
    if (sending_.audio.empty()) {
        sending_.audio.assign(SamplesOfFrame(frame, rate_, audioShape_.sampleRate) *
                                  static_cast<std::size_t>(outputs::SampleFrameBytes(entry_.audio.channels)),
                              0);
    }
    // Every frame period's samples are packetised, skipped ones too, so the
    // media clock only moves on where the samples do; this is a safety net
    // should the two ever part.
    const std::uint64_t frameSample = MediaClockAtFrame(frame, rate_, audioShape_.sampleRate);
    const std::uint64_t expected = audioPacketiser_->nextSample();
    if (expected + audioShape_.samplesPerPacket < frameSample || frameSample + audioShape_.samplesPerPacket < expected)
        audioPacketiser_->Restart(frameSample);
    audioPackets_.clear();
    std::uint64_t lastSample = audioPacketiser_->nextPacketSample();
    audioPacketiser_->Push(sending_.audio, audioPackets_);
    const std::uint64_t rate = audioShape_.sampleRate;
    for (auto& bytes : audioPackets_) {
        lastSample += audioShape_.samplesPerPacket;
        // Due when its last sample has been taken.
        scheduler.AddTimed(SendStream::kAudio,
                           static_cast<std::int64_t>(lastSample / rate * 1'000'000'000u +
                                                     lastSample % rate * 1'000'000'000u / rate));
        audioPending_.push_back(std::move(bytes));
    }
}

void OutputCore::QueueAnc(std::uint64_t frame, SendScheduler& scheduler) {
    if (!hasAnc_) return;
    // One RTP packet per field, marker set, at the field's alignment point; a
    // field without ancillary data gets one with ANC_Count 0 (ST 2110-40
    // keeps a packet in every field or frame; RFC 8331 defines the empty one).
    for (std::int32_t order = 0; order < pictureCount_; ++order) {
        const std::int32_t k = sendOrder_[order];
        const rtp::AncFieldBits bits = !interlaced_ ? rtp::AncFieldBits::Progressive
                                       : k == 0     ? rtp::AncFieldBits::FirstField
                                                    : rtp::AncFieldBits::SecondField;
        const std::uint32_t sequence = ancRtp_.sequence++;
        const rtp::RtpHeaderFields header{static_cast<std::uint16_t>(sequence), VideoTimestamp(frame, order),
                                          ancRtp_.ssrc, ancRtp_.payloadType, true};
        auto bytes = rtp::BuildAncRtpPacket(header, static_cast<std::uint16_t>(sequence >> 16), bits, sending_.anc[k]);
        if (bytes.empty()) continue;
        {
            std::lock_guard lock(stateMutex_);
            stats_.ancPacketsSent += sending_.anc[k].size();
        }
        const auto pictureIndex = static_cast<std::int64_t>(frame) * pictureCount_ + order;
        scheduler.AddTimed(SendStream::kAnc, st2110_21::AlignmentNs(pacing_.model, pictureIndex));
        ancPending_.push_back(std::move(bytes));
    }
}

void OutputCore::RunScheduler(std::uint64_t frame, std::int64_t leaveAtNs, SendScheduler& scheduler,
                              TypeCheck& check) {
    for (int steps = 0; steps < kMostStepsAFrame && !stopping_; ++steps) {
        const std::int64_t now = clock_.NowNs();
        const SendStep step = scheduler.Next(now);
        if (step.count > 0) {
            SendStepNow(frame, step, scheduler, check);
            continue;
        }
        if (step.wakeNs == kNeverNs || (scheduler.VideoDone() && step.wakeNs >= leaveAtNs)) return;
        if (step.sleepUntilNs > now) scheduler.WokeLate(clock_.SleepUntilNs(step.sleepUntilNs));
        clock_.SpinUntilNs(step.wakeNs);
    }
}

void OutputCore::SendStepNow(std::uint64_t frame, const SendStep& step, SendScheduler& scheduler, TypeCheck& check) {
    if (step.stream == SendStream::kVideo) {
        const auto order = static_cast<std::uint32_t>(step.picture - framePictureBase_);
        Picture& picture = pictures_[sendOrder_[order]];
        const std::int64_t firstRead = scheduler.ReadNs(0);
        const std::int64_t call = clock_.NowNs();
        video_.Send(&picture.outgoing[step.first], step.count);
        // The packets are counted in when the send returned: they have all
        // left by then, however long it took.
        const std::int64_t sent = clock_.NowNs();
        scheduler.Sent(step, call, sent);
        check.Sent(firstRead, step.first, step.count, sent);
        if (check.PictureComplete()) JudgePicture(frame, order, check.Current());
        return;
    }
    std::deque<std::vector<std::uint8_t>>& pending = step.stream == SendStream::kAudio ? audioPending_ : ancPending_;
    const std::size_t count = std::min<std::size_t>(step.count, pending.size());
    timedOutgoing_.clear();
    for (std::size_t i = 0; i < count; ++i) timedOutgoing_.push_back({pending[i].data(), pending[i].size(), nullptr, 0});
    (step.stream == SendStream::kAudio ? audio_ : anc_).Send(timedOutgoing_.data(), count);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
    scheduler.Sent(step, 0, 0);
}

void OutputCore::JudgePicture(std::uint64_t frame, std::uint32_t order, const PictureVerdict& verdict) {
    const bool within = verdict.WithinType(pacing_.model);
    {
        std::lock_guard lock(stateMutex_);
        ++(within ? stats_.picturesWithinType : stats_.picturesOutsideType);
        if (verdict.cinstPeak > pacing_.model.cmax) ++stats_.pacingOverruns;
        if (verdict.latePackets > 0) ++stats_.picturesLate;
        if (order == 0 && verdict.firstLateNs > kLateStartNs) ++stats_.lateStarts;
        stats_.cinstPeak = std::max(stats_.cinstPeak, verdict.cinstPeak);
        stats_.receiverLevelPeak = std::max(stats_.receiverLevelPeak, verdict.levelPeak);
        stats_.latestPacketNs = std::max(stats_.latestPacketNs, verdict.latestNs);
    }
    // The SDP states the sender type: say at once when it stops being true.
    if (within || reportedOutsideType_) return;
    reportedOutsideType_ = true;
    std::fprintf(stderr,
                 "kestrum st2110 output '%s': frame %llu%s is outside the %s type its SDP states: Cinst %u of CMAX %u, "
                 "%u packets late for their reads (by up to %lld us), receiver buffer %u of VRX_FULL %u\n",
                 name_.c_str(), static_cast<unsigned long long>(frame),
                 pictureCount_ == 2 ? (order == 0 ? " (first field sent)" : " (second field sent)") : "",
                 SenderTypeText(), verdict.cinstPeak, pacing_.model.cmax, verdict.latePackets,
                 static_cast<long long>(verdict.latestNs / 1000), verdict.levelPeak, pacing_.model.vrxFull);
}

}  // namespace kestrum::st2110
