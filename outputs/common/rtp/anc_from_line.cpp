#include "outputs/common/rtp/anc_from_line.h"

#include "outputs/common/anc/anc_line_words.h"
#include "outputs/common/anc/anc_packet.h"
#include "outputs/common/format/format_math.h"

namespace kestrum::rtp {

std::int32_t FirstVbiLine(const VideoFormat& video, std::int32_t picture) {
    if (outputs::IsProgressive(video)) return 7;
    if (video.height == 486 || video.height == 480) return picture == 0 ? 10 : 273;  // 525 lines
    if (video.height == 576) return picture == 0 ? 6 : 319;                          // 625 lines
    return picture == 0 ? 7 : 569;                                                   // 1125 lines
}

bool AncPacketFromLine(const VideoFormat& video, const std::uint8_t* data, std::size_t sizeBytes,
                       std::int32_t vbiFormat, std::int32_t line, std::int32_t picture, AncPacketOnWire& packet) {
    outputs::AncLineWords words = outputs::ReadAncLineWords(data, sizeBytes, vbiFormat, outputs::IsHd(video));
    const std::size_t total = outputs::AncPacketWordCount(words, vbiFormat);
    if (total == 0) return false;
    if (vbiFormat == kVbiFormat8Bit) outputs::CompleteEightBitPacket(words, total);
    packet.lineNumber = static_cast<std::uint16_t>(FirstVbiLine(video, picture) + line);
    packet.words.assign(words.words.begin() + outputs::kAncDidWord, words.words.begin() + std::ptrdiff_t(total));
    return true;
}

}  // namespace kestrum::rtp
