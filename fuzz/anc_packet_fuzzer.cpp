// Fuzzes the ancillary packet encoder and the keep-alive line builders with
// fuzzed packet images, word counts, strides and VBI widths.
//
// Input layout, little-endian, short inputs padded with zeros:
//   0   4  int32 available words (PackAncPacket10)
//   4   4  int32 stride (PackAncPacket10), folded into 1..64 when above 64
//   8   4  int32 VBI width (line builders), folded into 1..4096 when above 4096
//   12  1  bit 0: high definition
//   13  .. the 8-bit packet image; the line builders take its first 29 bytes
#include <cstddef>
#include <cstdint>

#include "fuzz/alive_line_checks.h"
#include "fuzz/byte_input.h"
#include "fuzz/packet_checks.h"
#include "signal/anc_packet.h"

namespace {

// Strides above this would need word buffers of many megabytes.
constexpr std::int32_t kMaxStride = 64;
// Wider VBI lines add nothing but time.
constexpr std::int32_t kMaxVbiWidth = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::fuzz;

    ByteInput input(data, size);
    const auto availableWords = input.Take<std::int32_t>();
    const std::int32_t stride = FoldAbove(input.Take<std::int32_t>(), kMaxStride);
    const std::int32_t vbiWidth = FoldAbove(input.Take<std::int32_t>(), kMaxVbiWidth);
    const bool hd = (input.Take<std::uint8_t>() & 1) != 0;

    CheckPackAncPacket(input.Rest(), input.Remaining(), availableWords, stride);

    kestrum::signal::AncImage image{};
    input.TakeInto(image.data(), image.size());
    CheckAliveLine8(image, vbiWidth, hd);
    CheckAliveLine10(image, vbiWidth, hd);
    return 0;
}
