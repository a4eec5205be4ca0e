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

// A whole progressive frame when `field` is empty, else one field of an
// interlaced frame.
void PutPicture(IVideoOutput& output, const std::uint8_t* picture, PictureLayout layout, std::int32_t format,
                std::optional<std::int32_t> field) {
    if (field) {
        output.PutVideoField(picture, layout.sizeBytes, layout.pitchBytes, format, *field);
    } else {
        output.PutVideoFrame(picture, layout.sizeBytes, layout.pitchBytes, format);
    }
}

kestrum::signal::AncImage AliveImage(std::int32_t pictureNumber) {
    kestrum::signal::Scte104AliveRequest message;
    message.SetScte104Time(kestrum::signal::KeepAliveMessageNumber(pictureNumber), PreciseUtcTicks());
    return kestrum::signal::BuildAncImage(message);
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
    const auto layout = BuildWipe8(m_videoBuffer.get(), m_width, m_lines, position);
    PutPicture(*m_output.Get(), m_videoBuffer.get(), layout, kVideoFormat8Bit422, std::nullopt);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeField8(std::int32_t field, std::int32_t position) {
    const auto layout = BuildWipe8(m_videoBuffer.get(), m_width, m_lines, position);
    PutPicture(*m_output.Get(), m_videoBuffer.get(), layout, kVideoFormat8Bit422, field);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeFrame16(std::int32_t position) {
    const auto layout = BuildWipe16(m_videoBuffer.get(), m_width, m_lines, position);
    PutPicture(*m_output.Get(), m_videoBuffer.get(), layout, kVideoFormat16Bit, std::nullopt);
    return 0;
}

std::int32_t CKestrumDlg::SendWipeField16(std::int32_t field, std::int32_t position) {
    const auto layout = BuildWipe16(m_videoBuffer.get(), m_width, m_lines, position);
    PutPicture(*m_output.Get(), m_videoBuffer.get(), layout, kVideoFormat16Bit, field);
    return 0;
}

// On every 1000th picture, the VBI line with the SCTE 104 keep-alive packet,
// built over the start of the playout buffer.
std::int32_t CKestrumDlg::SendAlivePacket8(std::int32_t field, std::int32_t pictureNumber) {
    if (!m_vbi || !kestrum::signal::IsKeepAlivePicture(pictureNumber)) return 0;
    const auto image = AliveImage(pictureNumber);
    const std::int32_t size = kestrum::signal::BuildAliveLine8(m_videoBuffer.get(), m_vbiWidth, m_hd, image);
    m_vbi->PutVbiLine(m_videoBuffer.get(), size, kVbiFormat8Bit, m_vbiLine, field);
    return 0;
}

std::int32_t CKestrumDlg::SendAlivePacket10(std::int32_t field, std::int32_t pictureNumber) {
    if (!m_vbi || !kestrum::signal::IsKeepAlivePicture(pictureNumber)) return 0;
    const auto image = AliveImage(pictureNumber);
    const std::int32_t size = kestrum::signal::BuildAliveLine10(m_videoBuffer.get(), m_vbiWidth, m_hd, image);
    m_vbi->PutVbiLine(m_videoBuffer.get(), size, kVbiFormat10Bit, m_vbiLine, field);
    return 0;
}
