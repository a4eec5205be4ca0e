// Follows the test signal from picture to picture and from sample to sample
// with the shared readers, and names what broke: the wipe edge's jumps, and
// the tone's breaks, lost or doubled samples. Used by the network streams
// and by the virtual output's capture files alike.
#pragma once

#include <cstdint>
#include <string>

#include "analyze/core/findings.h"
#include "outputs/common/signal_readers/tone_reading.h"
#include "outputs/common/signal_readers/wipe_sequence.h"

namespace kestrum::analyze {

struct SignalEvent {
    bool fault = false;
    FaultKind kind = FaultKind::kToneBreak;
    std::string detail;
};

class WipeFollower {
public:
    explicit WipeFollower(std::int64_t modulus) : modulus_(modulus), sequence_(modulus, 1) {}
    // The edge read off picture `picture` (its index on any count that
    // grows by one a picture). A picture that breaks the wipe is one fault
    // whether the signal goes on from it (a slip) or from the one before it
    // (a picture replaced).
    SignalEvent Next(std::int64_t picture, std::int32_t edge);
    void Forget();

private:
    std::int64_t modulus_;
    signal_readers::WipeSequence sequence_;
    bool have_ = false;
    std::int32_t lastEdge_ = 0;
    std::int64_t lastPicture_ = 0;
    bool havePrev_ = false;  // the picture before a fault, which the next one may follow instead
    std::int32_t prevEdge_ = 0;
    std::int64_t prevPicture_ = 0;
};

// Where the tone ran unbroken in the last slice, at which phase there.
struct ToneSpan {
    std::int64_t from = 0;
    std::int64_t frames = 0;  // 0: nowhere
    std::int32_t phase = 0;
};

class ToneFollower {
public:
    explicit ToneFollower(std::int32_t sampleRate) : table_(sampleRate) {}
    // Sample frames `frames` of `channels` 16-bit host-order samples, the
    // first of them sample `position` (a count that grows by one a sample
    // frame). Up to two events: the channels, then the tone. Silence (every
    // sample 0) before the tone first runs is the start-up gap; silence the
    // tone breaks into is held back until the sound goes on (then it was a
    // break) or ends (the end gap, see Finish). Anything else that is not
    // the tone is a fault, once until the tone runs again.
    void Next(std::int64_t position, const std::uint8_t* samples, std::uint32_t frames, std::int32_t channels,
              SignalEvent& channelEvent, SignalEvent& toneEvent);
    // The unbroken tone of the slice Next was last given.
    const ToneSpan& LastSpan() const { return lastSpan_; }
    // Where the silence held back began (below 0: none is held).
    std::int64_t HeldSilenceFrom() const { return held_ ? heldFrom_ : -1; }
    // Where the tone first ran (below 0: never).
    std::int64_t FirstTone() const { return firstTone_; }
    // The end of the sound: the silence held back is the end gap, counted
    // but not judged; with `asBreak` it is the break it began with instead,
    // returned as the event.
    SignalEvent Finish(bool asBreak);
    const Coverage& Counts() const { return counts_; }

private:
    void Lock(std::int64_t position, std::uint32_t frames, const signal_readers::ToneReading& reading);
    SignalEvent ReleaseHeld();

    signal_readers::ToneTable table_;
    ToneSpan lastSpan_;
    Coverage counts_;
    bool haveTone_ = false;
    bool breakReported_ = false;  // a fault since the tone last ran
    bool channelsReported_ = false;
    std::int64_t firstTone_ = -1;
    std::int64_t nextPhaseAt_ = 0;
    std::int32_t expectedPhase_ = 0;
    bool held_ = false;
    std::int64_t heldFrom_ = 0;
    std::uint64_t heldFrames_ = 0;
};

}  // namespace kestrum::analyze
