// Ending a playout: safe in every state, and nothing is given back before the
// worker has ended.
#include "dialog/kestrum_dlg.h"

std::int32_t CKestrumDlg::StopPlayout() {
    m_stop.store(true);
    m_worker.Join();
    m_output.Reset();
    m_vbi.Reset();
    m_videoBufferResident.Reset();
    m_toneBufferResident.Reset();
    m_videoBuffer.reset();
    m_toneBuffer.reset();
    m_frameEvent.Reset();
    return 0;
}
