// The dialog's wipe senders: build the picture in the playout buffer and hand
// it to the output, which has taken it when the call returns.
#include "dialog/kestrum_dlg.h"
#include "signal/wipe.h"

using kestrum::signal::BuildWipe16;
using kestrum::signal::BuildWipe8;

std::int32_t CKestrumDlg::SendWipeFrame8(std::int32_t position) {
    const auto picture = BuildWipe8(m_videoBuffer.get(), m_width, m_lines, position);
    m_output->PutVideoFrame(m_videoBuffer.get(), picture.sizeBytes, picture.pitchBytes, kVideoFormat8Bit422);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeField8(std::int32_t field, std::int32_t position) {
    const auto picture = BuildWipe8(m_videoBuffer.get(), m_width, m_lines, position);
    m_output->PutVideoField(m_videoBuffer.get(), picture.sizeBytes, picture.pitchBytes, kVideoFormat8Bit422, field);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeFrame16(std::int32_t position) {
    const auto picture = BuildWipe16(m_videoBuffer.get(), m_width, m_lines, position);
    m_output->PutVideoFrame(m_videoBuffer.get(), picture.sizeBytes, picture.pitchBytes, kVideoFormat16Bit);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeField16(std::int32_t field, std::int32_t position) {
    const auto picture = BuildWipe16(m_videoBuffer.get(), m_width, m_lines, position);
    m_output->PutVideoField(m_videoBuffer.get(), picture.sizeBytes, picture.pitchBytes, kVideoFormat16Bit, field);
    return 0;
}
