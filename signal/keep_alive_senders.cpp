// The dialog's keep-alive senders: on every 1000th picture, build the VBI line
// with the SCTE 104 keep-alive packet over the start of the playout buffer and
// hand it to the output's VBI side.
#include "dialog/kestrum_dlg.h"
#include "platform/kernel/clock.h"
#include "signal/keep_alive.h"
#include "signal/keep_alive_line.h"
#include "signal/scte104.h"
#include "signal/anc_packet.h"

namespace {

kestrum::signal::AncImage AliveImage(std::int32_t pictureNumber) {
    kestrum::signal::Scte104AliveRequest message;
    message.SetScte104Time(kestrum::signal::KeepAliveMessageNumber(pictureNumber), PreciseUtcTicks());
    return kestrum::signal::BuildAncImage(message);
}

}  // namespace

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
