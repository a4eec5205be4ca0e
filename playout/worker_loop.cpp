// The worker thread: ask to be served before ordinary work, then pump frames
// until asked to stop, resting on the output's frame event whenever a step
// sent nothing or the output keeps refusing what it is sent.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialog/kestrum_dlg.h"
#include "platform/kernel/clock.h"

namespace {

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
    std::fprintf(stderr, "kestrum: %splayout worker runs at %s\n", note.c_str(), grant.description.c_str());
}

}  // namespace

void CKestrumDlg::WorkerLoop() {
    const PriorityChoice choice = WorkerPriorityChoice();
    m_workerPriority = RaiseCallingThreadForPlayout(choice.realtimePriority);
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
