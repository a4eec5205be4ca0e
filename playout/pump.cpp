// The worker thread and its one step. The worker asks to be served before
// ordinary work, then pumps frames until asked to stop, resting on the
// output's frame event whenever a step sent nothing or the output keeps
// refusing what it is sent. A step decides whether the next frame is due,
// and if so fills it with its audio slice, its wipe pictures and their
// keep-alive packets.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "dialog/kestrum_dlg.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/diagnostic_log.h"
#include "playout/rules.h"
#include "signal/frame_pictures.h"

using namespace kestrum::playout;

namespace {

// Counters shown to the operator stop at their largest value rather than wrap.
std::int32_t SaturatingAdd(std::int32_t count, std::uint64_t frames) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint64_t sum = static_cast<std::uint64_t>(count) + (frames < kMax ? frames : kMax);
    return static_cast<std::int32_t>(sum < kMax ? sum : kMax);
}

// The frame counter moves with the output position, which is free-running:
// it wraps as the position does instead of overflowing.
std::int64_t AdvanceCounter(std::int64_t counter, std::uint64_t frames) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(counter) + frames);
}

constexpr std::uint32_t kFrameWaitMs = 10;
constexpr const char* kPriorityVariable = "KESTRUM_WORKER_PRIORITY";
constexpr long kHighestRealtimePriority = 99;

struct PriorityChoice {
    int realtimePriority;
    std::string note;  // why the environment's value was not taken; empty when it was
};

// KESTRUM_WORKER_PRIORITY: 1..99 asks for that real-time priority, 0 keeps
// the worker at normal priority; unset or anything else gives the default.
PriorityChoice WorkerPriorityChoice() {
    const char* text = std::getenv(kPriorityVariable);
    if (!text || *text == '\0') return {kDefaultPlayoutRealtimePriority, {}};
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno == 0 && end != text && *end == '\0' && value >= 0 && value <= kHighestRealtimePriority) {
        return {static_cast<int>(value), {}};
    }
    return {kDefaultPlayoutRealtimePriority, std::string(kPriorityVariable) + "=\"" + text + "\" is not 0..99, " +
                                                 "using " + std::to_string(kDefaultPlayoutRealtimePriority) + "; "};
}

// The operator learns once per process what the worker runs at; later
// playouts get the same unless the system changed its mind.
void ReportOnce(const ThreadPriorityGrant& grant, const std::string& note) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    kestrum::kernel::WriteDiagnostic("kestrum: " + note + "playout worker runs at " + grant.description);
}

}  // namespace

std::int32_t CKestrumDlg::PumpFrame() {
    std::uint64_t position = 0;
    std::int64_t unusedTime = 0;
    // Without a position nothing can be placed; wait and ask again.
    if (FAILED(m_output->GetPosition(&position, &unusedTime))) return 1;

    const PumpDecision decision = DecideFrame(m_nextFrame, position, m_delayFrames);
    switch (decision.timing) {
    case FrameTiming::TooEarly:
        return 1;
    case FrameTiming::Late:
        // Skipped frames are skipped in the picture, the sound and the packet
        // schedule alike: the counter moves with the position.
        m_nextFrame += decision.skippedFrames;
        m_frameCounter = AdvanceCounter(m_frameCounter, decision.skippedFrames);
        m_dropCount = SaturatingAdd(m_dropCount, decision.skippedFrames);
        m_statusText.SetWindowText(StatusText(m_dropCount, m_warningCount).c_str());
        break;
    case FrameTiming::Close:
        m_warningCount = SaturatingAdd(m_warningCount, 1);
        m_statusText.SetWindowText(StatusText(m_dropCount, m_warningCount).c_str());
        break;
    case FrameTiming::Ahead:
        break;
    }

    if (const HRESULT begin = m_output->BeginFrame(m_nextFrame, 0); begin != 0) return begin;

    SendAudioSlice();

    // One list of pictures drives the video and the VBI senders alike; one
    // depth for the whole frame, both fields alike.
    const auto pictures = kestrum::signal::PicturesOfFrame(m_frameCounter, m_width, m_progressive, m_firstFieldFlag);
    const bool video16Bit = m_video10Bit.load();
    for (const auto& picture : pictures) {
        if (m_progressive) {
            video16Bit ? SendWipeFrame16(picture.wipePosition) : SendWipeFrame8(picture.wipePosition);
        } else {
            video16Bit ? SendWipeField16(picture.field, picture.wipePosition)
                       : SendWipeField8(picture.field, picture.wipePosition);
        }
    }
    if (m_vbiLine >= 0) {
        const bool vbi10Bit = m_vbi10Bit.load();
        for (const auto& picture : pictures) {
            vbi10Bit ? SendAlivePacket10(picture.field, picture.pictureNumber)
                     : SendAlivePacket8(picture.field, picture.pictureNumber);
        }
    }

    // Only an explicit "not taken" holds the frame back; it is sent again,
    // and the run of such answers tells the worker when to rest first.
    if (m_output->EndFrame() == 1) {
        if (m_notTakenRun < std::numeric_limits<std::int32_t>::max()) ++m_notTakenRun;
    } else {
        m_notTakenRun = 0;
        ++m_nextFrame;
        m_frameCounter = AdvanceCounter(m_frameCounter, 1);
    }
    return 0;
}

void CKestrumDlg::WorkerLoop() {
    const PriorityChoice choice = WorkerPriorityChoice();
    m_workerPriority = RaiseCallingThreadForPlayout(choice.realtimePriority);
    const FineTimerResolution fineTimer;  // for the playout's whole duration
    ReportOnce(m_workerPriority, choice.note);

    // A raised thread must never spin: once the output has refused more
    // frames in a row than the delay holds, every further try waits for the
    // next frame (or 10 ms) first. Frames the output takes go back to back.
    const std::int32_t notTakenLimit = std::max<std::int32_t>(1, m_delayFrames);
    while (!m_stop.load()) {
        if (PumpFrame() == 0) {
            if (m_notTakenRun <= notTakenLimit) continue;
            ++m_notTakenRests;
        }
        // Without an event there is nothing to wait on; rest the same time
        // instead of spinning.
        if (m_frameEvent) {
            WaitForSingleObject(m_frameEvent.Get(), kFrameWaitMs);
        } else {
            Sleep(kFrameWaitMs);
        }
    }
}
