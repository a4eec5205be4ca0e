// The dialog's senders: each builds one piece of the frame in the playout's
// buffers (or picks it from the prepared tone) and hands it to the output,
// which has taken it when the call returns. What the bytes are is decided by
// the pure builders in this folder; these only know where they go.
#include <optional>

#include "dialog/kestrum_dlg.h"
#include "platform/kernel/clock.h"
#include "signal/anc_packet.h"
#include "signal/audio_slice.h"
#include "signal/keep_alive.h"
#include "signal/keep_alive_line.h"
#include "signal/scte104.h"
#include "signal/wipe.h"

using kestrum::signal::BuildWipe16;
using kestrum::signal::BuildWipe8;
using kestrum::signal::PictureLayout;

namespace {

// Builds the wipe in `buffer` at the depth `format` names and hands it over:
// a whole progressive frame when `field` is empty, else one field of an
// interlaced frame.
void PutWipe(IVideoOutput& output, std::uint8_t* buffer, std::int32_t width, std::int32_t lines,
             std::int32_t position, std::int32_t format, std::optional<std::int32_t> field) {
    const PictureLayout layout = format == kVideoFormat16Bit ? BuildWipe16(buffer, width, lines, position)
                                                             : BuildWipe8(buffer, width, lines, position);
    if (field) {
        output.PutVideoField(buffer, layout.sizeBytes, layout.pitchBytes, format, *field);
    } else {
        output.PutVideoFrame(buffer, layout.sizeBytes, layout.pitchBytes, format);
    }
}

// Builds the keep-alive line for `pictureNumber`, stamped now, in `buffer`
// at the depth `vbiFormat` names and hands it over.
void PutAliveLine(IVbiOutput& vbi, std::uint8_t* buffer, std::int32_t vbiWidth, bool hd, std::int32_t line,
                  std::int32_t field, std::int32_t pictureNumber, std::int32_t vbiFormat) {
    kestrum::signal::Scte104AliveRequest message;
    message.SetScte104Time(kestrum::signal::KeepAliveMessageNumber(pictureNumber), PreciseUtcTicks());
    const kestrum::signal::AncImage image = kestrum::signal::BuildAncImage(message);
    const std::int32_t size = vbiFormat == kVbiFormat10Bit
                                  ? kestrum::signal::BuildAliveLine10(buffer, vbiWidth, hd, image)
                                  : kestrum::signal::BuildAliveLine8(buffer, vbiWidth, hd, image);
    vbi.PutVbiLine(buffer, size, vbiFormat, line, field);
}

}  // namespace

// The stretch of the prepared tone that belongs to the current frame. No
// sample is computed or copied here.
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

// The wipe, built over the playout buffer.
std::int32_t CKestrumDlg::SendWipeFrame8(std::int32_t position) {
    PutWipe(*m_output.Get(), m_videoBuffer.get(), m_width, m_lines, position, kVideoFormat8Bit422, std::nullopt);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeField8(std::int32_t field, std::int32_t position) {
    PutWipe(*m_output.Get(), m_videoBuffer.get(), m_width, m_lines, position, kVideoFormat8Bit422, field);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeFrame16(std::int32_t position) {
    PutWipe(*m_output.Get(), m_videoBuffer.get(), m_width, m_lines, position, kVideoFormat16Bit, std::nullopt);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeField16(std::int32_t field, std::int32_t position) {
    PutWipe(*m_output.Get(), m_videoBuffer.get(), m_width, m_lines, position, kVideoFormat16Bit, field);
    return 0;
}

// On every 1000th picture, the VBI line with the SCTE 104 keep-alive packet,
// built over the start of the playout buffer.
std::int32_t CKestrumDlg::SendAlivePacket8(std::int32_t field, std::int32_t pictureNumber) {
    if (!m_vbi || !kestrum::signal::IsKeepAlivePicture(pictureNumber)) return 0;
    PutAliveLine(*m_vbi.Get(), m_videoBuffer.get(), m_vbiWidth, m_hd, m_vbiLine, field, pictureNumber, kVbiFormat8Bit);
    return 0;
}

std::int32_t CKestrumDlg::SendAlivePacket10(std::int32_t field, std::int32_t pictureNumber) {
    if (!m_vbi || !kestrum::signal::IsKeepAlivePicture(pictureNumber)) return 0;
    PutAliveLine(*m_vbi.Get(), m_videoBuffer.get(), m_vbiWidth, m_hd, m_vbiLine, field, pictureNumber, kVbiFormat10Bit);
    return 0;
}
