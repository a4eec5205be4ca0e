/*
 * Collects words from a VBI line into a fixed array, stopping at the line's end or at
 * kMaxAncWords; null data or another format gives a count of zero.
 */
#include "outputs/common/anc/anc_line_words.h"

#include "playout/output_library.h"

namespace kestrum::outputs {

AncLineWords ReadAncLineWords(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat, bool hd) {
    AncLineWords line;
    if (!data) return line;
    if (vbiFormat == kVbiFormat8Bit) {
        const std::size_t stride = hd ? 2 : 1;
        const std::size_t first = hd ? 1 : 0;
        // An HD line of 58 bytes gives 29 words, from bytes 1 to 57.
        for (std::size_t at = first; at < sizeBytes && line.count < kMaxAncWords; at += stride) {
            line.words[line.count] = data[at];
            line.containerClean[line.count] = true;
            ++line.count;
        }
    } else if (vbiFormat == kVbiFormat10Bit) {
        // An odd trailing byte is dropped, since it cannot fill a container.
        const std::size_t containers = sizeBytes / 2;
        const std::size_t stride = hd ? 2 : 1;
        for (std::size_t k = 0; k < containers && line.count < kMaxAncWords; k += stride) {
            const auto container = static_cast<std::uint16_t>(data[2 * k] | (data[2 * k + 1] << 8));
            // Bytes C0 FF form 0xFFC0, which gives the word 0x3FF with its low six bits clear.
            line.words[line.count] = static_cast<std::uint16_t>(container >> 6);
            line.containerClean[line.count] = (container & 0x3F) == 0;
            ++line.count;
        }
    }
    return line;
}

}  // namespace kestrum::outputs
