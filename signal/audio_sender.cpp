// The dialog's audio sender: hand the output the stretch of the prepared tone
// that belongs to the current frame. No sample is computed or copied here.
#include "dialog/kestrum_dlg.h"
#include "signal/audio_slice.h"

std::int32_t CKestrumDlg::SendAudioSlice() {
    // A playout whose audio format the tone cannot serve sends no audio.
    if (!m_toneBuffer) return 0;
    const auto slice = kestrum::signal::ComputeAudioSlice(m_frameCounter, m_samplesPerFrame, m_sampleRate);
    if (!kestrum::signal::SliceFitsBuffer(slice, m_sampleRate)) return 0;
    const auto* tone = reinterpret_cast<const std::uint8_t*>(m_toneBuffer.get());
    const std::size_t offsetBytes = static_cast<std::size_t>(slice.offsetFrames) * static_cast<std::size_t>(m_audioFrameBytes);
    m_output->PutAudio(tone + offsetBytes, slice.sampleFrames * m_audioFrameBytes, 0, m_channelMask);
    return 0;
}
