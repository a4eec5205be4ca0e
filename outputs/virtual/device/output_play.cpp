// The clock's side of an opened output: each tick moves the position on and
// plays the frame queued for it (or counts it missing), runs the checks that
// follow the signal from frame to frame, and signals the frame event.
#include <new>
#include <utility>

#include "outputs/virtual/device/output_core.h"
#include "outputs/common/format/format_math.h"
#include "platform/kernel/clock.h"

namespace kestrum::virtual_output {

using outputs::FirstField;
using outputs::IsProgressive;

using outputs::SampleCountFits;

void OutputCore::Tick() {
    std::lock_guard lock(stateMutex_);
    TickLocked();
}

void OutputCore::Jump(std::uint64_t frames) {
    if (frames == 0) return;
    std::lock_guard lock(stateMutex_);
    const std::uint64_t target = position_ + frames;
    stats_.framesSkipped += frames - 1;
    stats_.framesDiscarded += queue_.DiscardBefore(target);
    position_ = target - 1;
    TickLocked();
}

void OutputCore::TickLocked() {
    ++position_;
    QueuedFrame* frame = queue_.Due(position_);
    // Until the first frame plays, an empty tick is the start-up gap, not a
    // frame the playout failed to deliver.
    if (!frame) ++(stats_.framesPlayed == 0 ? stats_.framesBeforeFirst : stats_.framesMissing);
    try {
        if (frame) Play(*frame);
        OfferToCapture(frame);
    } catch (const std::bad_alloc&) {
        // Out of memory for a record or the capture: the frame still counts
        // as played, and the clock goes on.
    }
    if (frame) queue_.Release(*frame);
    // The time is taken right before the signal, and the record written
    // after it, so that whoever waits on the event wakes as early as it can.
    const std::int64_t signalNs = MonotonicNowNs();
    if (event_) SetEvent(event_.Get());
    ticks_.Append(TickRecord{position_, signalNs});
}

void OutputCore::Play(QueuedFrame& frame) {
    ++stats_.framesPlayed;
    PlayedFrame played;
    played.position = frame.position;
    PlayPictures(frame, played);
    PlayAudio(frame, played);

    played.packets = static_cast<std::uint32_t>(frame.packets.size());
    for (AncPacketRecord& packet : frame.packets) {
        packet.position = frame.position;
        ++stats_.packets;
        if (packet.Valid()) ++stats_.packetsValid;
        packets_.Append(packet);
    }
    stats_.vbiLinesWithoutPacket += frame.vbiLinesWithoutPacket;

    played_.Append(played);
}

void OutputCore::PlayPictures(const QueuedFrame& frame, PlayedFrame& played) {
    const bool progressive = IsProgressive(entry_.video);
    const int pictures = progressive ? 1 : 2;
    bool allPresent = true;
    bool allOk = true;
    for (int i = 0; i < pictures; ++i) {
        const TakenPicture& picture = frame.pictures[i];
        if (!picture.present) {
            allPresent = false;
            continue;
        }
        ++stats_.pictures;
        played.format = picture.format;
        if (!picture.wipe.Ok()) {
            ++stats_.pictureFaults;
            allOk = false;
            played.wipe[i] = -2;
        } else {
            played.wipe[i] = picture.wipe.edge;
        }
    }
    if (!allPresent) ++stats_.framesWithoutPicture;
    played.pictureOk = allPresent && allOk;

    // The edge of the picture sent first is followed from frame to frame;
    // the second field must be one further than the first.
    const int first = progressive ? 0 : FirstField(entry_.video);
    const std::int32_t firstEdge = played.wipe[first];
    bool pairOk = true;
    if (!progressive) {
        const std::int32_t secondEdge = played.wipe[1 - first];
        if (firstEdge >= 0 && secondEdge >= 0 && secondEdge != firstEdge + 1) {
            pairOk = false;
            ++stats_.wipeJumps;
        }
        if (frame.firstFieldSent >= 0 && frame.firstFieldSent != first) ++stats_.fieldOrderFaults;
        if (secondEdge >= 0) stats_.lastWipePosition = secondEdge;
    } else if (firstEdge >= 0) {
        stats_.lastWipePosition = firstEdge;
    }
    if (firstEdge >= 0) {
        const bool continues = wipeSequence_.Next(frame.position, firstEdge);
        if (!continues) ++stats_.wipeJumps;
        played.wipeContinues = continues && pairOk;
    } else {
        wipeSequence_.Forget();
    }
}

void OutputCore::PlayAudio(const QueuedFrame& frame, PlayedFrame& played) {
    if (frame.audioPuts == 0) {
        ++stats_.framesWithoutAudio;
        return;
    }
    const std::uint64_t count = frame.tone.sampleFrames;
    played.audioSampleFrames = static_cast<std::uint32_t>(count);
    played.tonePhase = frame.tone.startPhase;
    stats_.audioSampleFrames += count;
    const auto count32 = static_cast<std::uint32_t>(count);
    const bool firstWithAudio = stats_.framesPlayed - stats_.framesWithoutAudio == 1;
    if (firstWithAudio) {
        stats_.minSampleFrames = stats_.maxSampleFrames = count32;
    } else {
        if (count32 < stats_.minSampleFrames) stats_.minSampleFrames = count32;
        if (count32 > stats_.maxSampleFrames) stats_.maxSampleFrames = count32;
    }
    if (!SampleCountFits(count, sampleFramesPerFrame_)) ++stats_.audioCountFaults;
    switch (toneSequence_.Next(frame.position, frame.tone)) {
        case ToneVerdict::kBreak: ++stats_.toneBreaks; break;
        case ToneVerdict::kPhaseStep: ++stats_.tonePhaseSteps; played.toneOk = true; break;
        case ToneVerdict::kNotChecked:
        case ToneVerdict::kFirst:
        case ToneVerdict::kContinues: played.toneOk = true; break;
    }
}

void OutputCore::OfferToCapture(QueuedFrame* frame) {
    if (!capture_ || !capture_->Wants()) return;
    // Capture starts with the first frame played.
    if (!frame && stats_.framesPlayed == 0) return;
    capture_->Offer(position_, frame);
}

}  // namespace kestrum::virtual_output
