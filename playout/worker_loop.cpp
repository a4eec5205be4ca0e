// The worker thread: pump frames until asked to stop, and rest on the output's
// frame event whenever a step sent nothing.
#include "dialog/kestrum_dlg.h"
#include "platform/kernel/clock.h"

namespace {
constexpr std::uint32_t kFrameWaitMs = 10;
}  // namespace

void CKestrumDlg::WorkerLoop() {
    while (!m_stop.load()) {
        if (PumpFrame() == 0) continue;
        // Without an event there is nothing to wait on; rest the same time
        // instead of spinning.
        if (m_frameEvent) {
            WaitForSingleObject(m_frameEvent.Get(), kFrameWaitMs);
        } else {
            Sleep(kFrameWaitMs);
        }
    }
}
