#include "outputs/common/rtp/anc_from_line.h"

#include <algorithm>

#include "outputs/common/anc/anc_line_words.h"
#include "outputs/common/anc/anc_packet.h"
#include "outputs/common/format/format_math.h"

namespace kestrum::rtp {

VancLines VancLinesOf(const VideoFormat& video, std::int32_t picture) {
    const bool second = picture != 0 && !outputs::IsProgressive(video);
    switch (video.height) {
    case 480:
    case 486:  // 525 lines (SMPTE ST 125, BT.656): switching lines 10 and 273, picture from 20 and 283
        return second ? VancLines{275, 282} : VancLines{12, 19};
    case 576:  // 625 lines (BT.656): switching lines 6 and 319, picture from 23 and 336
        return second ? VancLines{321, 335} : VancLines{8, 22};
    case 720:  // 750 lines (SMPTE ST 296): switching line 7, picture from 26
        return {9, 25};
    default:
        break;
    }
    // 1125 lines (SMPTE ST 274): switching lines 7 and 569, picture from 21
    // and 584 interlaced, from 42 progressive. 2160-line pictures carry their
    // ancillary data on the 1125-line structure of their sub-images (two-sample
    // interleave), and so does any other raster here.
    if (outputs::IsProgressive(video)) return {9, 41};
    return second ? VancLines{571, 583} : VancLines{9, 20};
}

std::int32_t VbiLinesOffered(const VideoFormat& video, std::int32_t picture, std::int32_t configured) {
    return std::min(configured, VancLinesOf(video, picture).Count());
}

bool AncPacketFromLine(const VideoFormat& video, const std::uint8_t* data, std::size_t sizeBytes,
                       std::int32_t vbiFormat, std::int32_t line, std::int32_t picture, AncPacketOnWire& packet) {
    outputs::AncLineWords words = outputs::ReadAncLineWords(data, sizeBytes, vbiFormat, outputs::IsHd(video));
    const std::size_t total = outputs::AncPacketWordCount(words, vbiFormat);
    if (total == 0) return false;
    if (vbiFormat == kVbiFormat8Bit) outputs::CompleteEightBitPacket(words, total);
    const VancLines lines = VancLinesOf(video, picture);
    if (line < 0 || line >= lines.Count()) return false;
    packet.lineNumber = static_cast<std::uint16_t>(lines.first + line);
    packet.words.assign(words.words.begin() + outputs::kAncDidWord, words.words.begin() + std::ptrdiff_t(total));
    return true;
}

}  // namespace kestrum::rtp
