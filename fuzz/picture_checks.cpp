/*
 * Builds wipes and keep-alive lines in one shared picture buffer and checks what comes back:
 * sizes, luma around the wipe edge, and the packet's opening words. CheckPicture turns away
 * unusable or oversized pictures, then passes the same view to each check in turn. Each build
 * overwrites the one before it, so its bytes have to be checked before the next build starts.
 */
#include "fuzz/picture_checks.h"

#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "fuzz/reused_buffer.h"
#include "signal/anc_packet.h"
#include "signal/keep_alive.h"
#include "signal/keep_alive_line.h"
#include "signal/scte104.h"
#include "signal/wipe.h"
#include "signal/wipe_position.h"

namespace kestrum::fuzz {
namespace {

// Does not own its bytes. For an interlaced picture, lines counts one field, not the full height.
struct Picture {
    std::uint8_t* bytes;
    std::size_t size;
    std::int32_t width;
    std::int32_t lines;
};

// Luma of pixel x on a line: 8-bit byte 2x+1, 16-bit word 2x (little-endian).
std::uint32_t Luma(const std::uint8_t* line, std::int32_t x, std::int32_t bytesPerPixel) {
    const auto at = static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerPixel);
    if (bytesPerPixel == 2) return line[at + 1];
    return static_cast<std::uint32_t>(line[at] | (line[at + 1] << 8));
}

void CheckWipe(const Picture& picture, std::int32_t position, std::int32_t bytesPerPixel) {
    const signal::PictureLayout layout =
        bytesPerPixel == 2 ? signal::BuildWipe8(picture.bytes, picture.width, picture.lines, position)
                           : signal::BuildWipe16(picture.bytes, picture.width, picture.lines, position);
    // Multiplied in 64 bits, so the expected size is not itself cut to 32 bits.
    const std::int64_t pitch = std::int64_t{picture.width} * bytesPerPixel;
    FUZZ_CHECK(layout.pitchBytes == pitch);
    FUZZ_CHECK(layout.sizeBytes == pitch * picture.lines);
    FUZZ_CHECK(static_cast<std::size_t>(layout.sizeBytes) <= picture.size);

    const std::uint32_t black = bytesPerPixel == 2 ? 0x10 : 0x1000;
    const std::uint32_t white = bytesPerPixel == 2 ? 0xEB : 0xEB00;
    // Needs at least one line, or this would point before the buffer; the pictureUsable test in
    // CheckPicture ensures it.
    const std::uint8_t* lastLine = picture.bytes + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(picture.lines - 1);
    for (const std::uint8_t* line : {static_cast<const std::uint8_t*>(picture.bytes), lastLine}) {
        // The pixels on either side of the edge, and the two ends of the line.
        const std::int64_t edge = position;
        // With width 1920 and position 100, pixels 0 and 99 must be black, 100 and 1919 white. At
        // position 0 the probe at -1 is skipped and the line must start white.
        for (const std::int64_t x : {std::int64_t{0}, edge - 1, edge, std::int64_t{picture.width} - 1}) {
            if (x < 0 || x >= picture.width) continue;
            FUZZ_CHECK(Luma(line, static_cast<std::int32_t>(x), bytesPerPixel) == (x < edge ? black : white));
        }
    }
}

// Wipe positions as the pump derives them from the frame counter.
void CheckPumpWipes(const Picture& picture, bool progressive, std::int64_t frameCounter) {
    if (progressive) {
        const std::int32_t position = signal::WipePositionProgressive(frameCounter, picture.width);
        FUZZ_CHECK(position >= 0 && position < picture.width);
        CheckWipe(picture, position, 4);
        return;
    }
    // The fields' edges are an even pixel and the odd one after it, which is why a usable
    // interlaced picture must be at least 2 pixels wide.
    const signal::FieldPositions fields = signal::WipePositionsInterlaced(frameCounter, picture.width);
    FUZZ_CHECK(fields.first >= 0 && fields.first % 2 == 0);
    FUZZ_CHECK(fields.second == fields.first + 1);
    FUZZ_CHECK(fields.second < picture.width);
    CheckWipe(picture, fields.first, 4);
    // The first field goes through the 16-bit builder and the second through the 8-bit one, so one
    // frame counter exercises both.
    CheckWipe(picture, fields.second, 2);
}

signal::AncImage KeepAliveImage(const RunValues& run, bool interlaced) {
    const std::int32_t pictureNumber = signal::KeepAlivePictureNumber(run.frameCounter, interlaced, 0);
    FUZZ_CHECK(pictureNumber >= 0);
    // The picture number must lie in 0 to 255999 before the message number is derived from it.
    FUZZ_CHECK(pictureNumber < 256000);
    signal::Scte104AliveRequest message;
    message.SetScte104Time(signal::KeepAliveMessageNumber(pictureNumber), run.clockTicks);
    return signal::BuildAncImage(message);
}

// The keep-alive line is built over the start of the picture buffer; what
// it hands over must lie in the buffer.
void CheckKeepAliveLines(const Picture& picture, const PlayoutValues& values, const signal::AncImage& image) {
    const bool hd = values.geometry.hd;
    const std::int32_t size8 = signal::BuildAliveLine8(picture.bytes, values.vbiWidth, hd, image);
    FUZZ_CHECK(size8 == (hd ? 58 : 30));
    FUZZ_CHECK(static_cast<std::size_t>(size8) <= picture.size);

    // Replaces the 8-bit line at the start of the buffer, so the flag test below sees only the
    // 10-bit form.
    const std::int32_t size10 = signal::BuildAliveLine10(picture.bytes, values.vbiWidth, hd, image);
    FUZZ_CHECK(size10 == (hd ? 116 : 60));
    FUZZ_CHECK(static_cast<std::size_t>(size10) <= picture.size);
    // The sizes above are expected at any width, but the contents are checked only from width 58
    // up.
    if (values.vbiWidth >= 58) {
        // The packet's flag words, shifted into their containers.
        const std::size_t step = hd ? 4 : 2;
        FUZZ_CHECK(picture.bytes[0] == 0x00 && picture.bytes[1] == 0x00);
        // 0x3FF shifted left by 6 is 0xFFC0, stored low byte first as C0 FF. HD puts words in
        // every other 16-bit container, hence a step of 4 bytes instead of 2.
        FUZZ_CHECK(picture.bytes[step] == 0xC0 && picture.bytes[step + 1] == 0xFF);
        FUZZ_CHECK(picture.bytes[2 * step] == 0xC0 && picture.bytes[2 * step + 1] == 0xFF);
    }
}

}  // namespace

void CheckPicture(const PlayoutValues& values, const RunValues& run) {
    // A progressive 1920 by 1080 picture takes 1920 * 1080 * 4 = 8294400 bytes, well under the
    // limit of 67108864.
    if (!values.pictureUsable || values.bufferBytes > kMaxPictureBufferBytes) return;

    // Exactly the bytes the playout allocates, so any stray access is caught.
    static ReusedBuffer buffer;
    // The view still holds bytes from an earlier input, and the next View call ends its validity,
    // so it must not be kept after this function returns.
    const Picture picture{buffer.View(values.bufferBytes), values.bufferBytes, values.geometry.width,
                          values.geometry.lines};

    CheckWipe(picture, run.wipePosition, 2);
    CheckPumpWipes(picture, values.geometry.progressive, run.frameCounter);
    CheckKeepAliveLines(picture, values, KeepAliveImage(run, !values.geometry.progressive));
}

}  // namespace kestrum::fuzz
