// The dialog's wipe senders: build the picture in the playout buffer and hand
// it to the output, which has taken it when the call returns.
#include <optional>

#include "dialog/kestrum_dlg.h"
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

}  // namespace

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
