// Fuzzes the virtual output's VBI line reader and ancillary packet decoder
// with lines as PutVbiLine receives them: raw lines of any size in any layout,
// and keep-alive lines built by the program's own line builders.
//
// Input layout, little-endian, short inputs padded with zeros:
//   0   1  bit 0: 10-bit words (VBI format 2), else 8-bit bytes (format 0)
//          bit 1: high definition (the packet on every other byte or word)
//          bit 2: build the line with BuildAliveLine8/10
//          bit 3: raw lines: bits 7..4 are the VBI format instead of bit 0;
//                 built lines: the image of a keep-alive message
//   1   4  int32 field
//   5   4  int32 line
// Raw lines:
//   9   .. the line, handed over in a buffer of exactly its size
// Built lines:
//   9   4  int32 VBI width, folded into 1..4096 when above 4096
//   13  .. message number (1) and UTC 100-ns ticks since 1601 (8), or the
//          29-byte packet image
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/anc_line_checks.h"
#include "fuzz/byte_input.h"
#include "playout/output_library.h"

namespace {

constexpr std::uint8_t kTenBit = 1 << 0;
constexpr std::uint8_t kHd = 1 << 1;
constexpr std::uint8_t kBuilt = 1 << 2;
constexpr std::uint8_t kAlternative = 1 << 3;

// Wider VBI lines add nothing but time.
constexpr std::int32_t kMaxVbiWidth = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::fuzz;

    ByteInput input(data, size);
    const auto mode = input.Take<std::uint8_t>();
    LinePlace place;
    place.field = input.Take<std::int32_t>();
    place.line = input.Take<std::int32_t>();
    const bool tenBit = (mode & kTenBit) != 0;
    const bool hd = (mode & kHd) != 0;

    if ((mode & kBuilt) == 0) {
        const std::int32_t format = (mode & kAlternative) != 0 ? mode >> 4 : tenBit ? kVbiFormat10Bit : kVbiFormat8Bit;
        const std::vector<std::uint8_t> line(input.Rest(), input.Rest() + input.Remaining());
        CheckDecodeLine(line.data(), line.size(), format, hd, place);
        return 0;
    }

    const std::int32_t vbiWidth = FoldAbove(input.Take<std::int32_t>(), kMaxVbiWidth);
    if ((mode & kAlternative) != 0) {
        const auto messageNumber = input.Take<std::uint8_t>();
        const auto utcTicks1601 = input.Take<std::uint64_t>();
        CheckBuiltMessage(messageNumber, utcTicks1601, vbiWidth, tenBit, hd, place);
    } else {
        kestrum::signal::AncImage image{};
        input.TakeInto(image.data(), image.size());
        CheckBuiltLine(image, vbiWidth, tenBit, hd, place);
    }
    return 0;
}
