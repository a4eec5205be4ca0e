#include "fuzz/anc_line_checks.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fuzz/anc_line_reference.h"
#include "fuzz/fuzz_check.h"
#include "outputs/common/signal_readers/anc_decoder.h"
#include "playout/output_library.h"
#include "signal/keep_alive_line.h"
#include "signal/scte104.h"

namespace kestrum::fuzz {
namespace {

using signal_readers::AncPacketRecord;

constexpr std::uint8_t kCanaryByte = 0xA5;
constexpr std::size_t kImageBytes = signal::kAncImageBytes;  // 29
constexpr std::uint8_t kMessageDataCount = 22;

void ExpectSameRecord(const AncPacketRecord& decoded, const AncPacketRecord& expected) {
    const struct {
        const char* name;
        std::uint64_t decoded;
        std::uint64_t expected;
    } fields[] = {
        {"position", decoded.position, expected.position},
        {"field", static_cast<std::uint32_t>(decoded.field), static_cast<std::uint32_t>(expected.field)},
        {"line", static_cast<std::uint32_t>(decoded.line), static_cast<std::uint32_t>(expected.line)},
        {"format", static_cast<std::uint32_t>(decoded.format), static_cast<std::uint32_t>(expected.format)},
        {"hd", decoded.hd, expected.hd},
        {"complete", decoded.complete, expected.complete},
        {"containerOk", decoded.containerOk, expected.containerOk},
        {"parityOk", decoded.parityOk, expected.parityOk},
        {"checksumOk", decoded.checksumOk, expected.checksumOk},
        {"did", decoded.did, expected.did},
        {"sdid", decoded.sdid, expected.sdid},
        {"dataCount", decoded.dataCount, expected.dataCount},
        {"payloadDescriptor", decoded.payloadDescriptor, expected.payloadDescriptor},
        {"opId", decoded.opId, expected.opId},
        {"messageSize", decoded.messageSize, expected.messageSize},
        {"messageNumber", decoded.messageNumber, expected.messageNumber},
        {"seconds", decoded.seconds, expected.seconds},
        {"microseconds", decoded.microseconds, expected.microseconds},
    };
    bool same = true;
    for (const auto& field : fields) {
        if (field.decoded == field.expected) continue;
        std::fprintf(stderr, "decoded %s %llu, expected %llu\n", field.name,
                     static_cast<unsigned long long>(field.decoded), static_cast<unsigned long long>(field.expected));
        same = false;
    }
    FUZZ_CHECK(same);
}

// Rules that hold for any decoded packet, whatever the line held.
void CheckRecordRules(const AncPacketRecord& packet) {
    if (!packet.complete) {
        // Nothing past the data count is judged on a cut-off packet.
        FUZZ_CHECK(!packet.containerOk && !packet.parityOk && !packet.checksumOk);
        FUZZ_CHECK(packet.did == 0 && packet.sdid == 0 && packet.payloadDescriptor == 0);
        FUZZ_CHECK(!packet.Valid());
    }
    if (packet.complete && packet.format == kVbiFormat8Bit) {
        // The output completes 8-bit packets itself, so they always pass.
        FUZZ_CHECK(packet.containerOk && packet.parityOk && packet.checksumOk);
    }
    if (packet.dataCount < kMessageDataCount) {
        FUZZ_CHECK(packet.opId == 0 && packet.messageSize == 0 && packet.seconds == 0 && packet.microseconds == 0);
    }
    if (packet.Valid()) FUZZ_CHECK(packet.microseconds < 1000000 && packet.dataCount == kMessageDataCount);
}

// Words of the packet the builder leaves on its line: 8-bit SD hands over
// 30 bytes, every other layout 29 packet places.
std::size_t BuiltLineWords(bool tenBit, bool hd) { return !tenBit && !hd ? 30 : 29; }

std::optional<AncPacketRecord> BuildAndDecode(const signal::AncImage& image, std::int32_t vbiWidth, bool tenBit,
                                              bool hd, LinePlace place) {
    const std::size_t widthBytes = vbiWidth > 0 ? static_cast<std::size_t>(vbiWidth) * (tenBit ? 4 : 2) : 0;
    std::vector<std::uint8_t> line(std::max(widthBytes, tenBit ? std::size_t{116} : std::size_t{58}), kCanaryByte);
    const std::int32_t size = tenBit ? signal::BuildAliveLine10(line.data(), vbiWidth, hd, image)
                                     : signal::BuildAliveLine8(line.data(), vbiWidth, hd, image);
    FUZZ_CHECK(size > 0 && static_cast<std::size_t>(size) <= line.size());
    // What PutVbiLine gets: the returned size, in a buffer that ends there.
    const std::vector<std::uint8_t> handed(line.begin(), line.begin() + size);
    return CheckDecodeLine(handed.data(), handed.size(), tenBit ? kVbiFormat10Bit : kVbiFormat8Bit, hd, place);
}

}  // namespace

std::optional<AncPacketRecord> CheckDecodeLine(const std::uint8_t* data, std::size_t sizeBytes,
                                               std::int32_t vbiFormat, bool hd, LinePlace place) {
    const auto decoded = signal_readers::DecodeVbiLine(data, sizeBytes, vbiFormat, hd, place.field, place.line);
    const auto expected = ReferenceDecode(data, sizeBytes, vbiFormat, hd, place.field, place.line);
    FUZZ_CHECK(decoded.has_value() == expected.has_value());
    if (!decoded) return decoded;
    ExpectSameRecord(*decoded, *expected);
    CheckRecordRules(*decoded);
    return decoded;
}

void CheckBuiltLine(const signal::AncImage& image, std::int32_t vbiWidth, bool tenBit, bool hd, LinePlace place) {
    const auto decoded = BuildAndDecode(image, vbiWidth, tenBit, hd, place);

    // The 10-bit builder writes a packet only when it fits vbiWidth / 2 word
    // places (compared unsigned) and the 29-byte image; the 8-bit one copies
    // the image whatever it holds.
    const bool flag = image[0] == 0x00 && image[1] == 0xFF && image[2] == 0xFF;
    const std::size_t words = std::size_t{image[5]} + 7;
    const bool written = !tenBit || (words <= kImageBytes && words <= static_cast<std::uint32_t>(vbiWidth / 2));
    FUZZ_CHECK(decoded.has_value() == (flag && written));
    if (!decoded) return;
    FUZZ_CHECK(decoded->dataCount == image[5]);
    FUZZ_CHECK(decoded->complete == (words <= BuiltLineWords(tenBit, hd)));
    if (!decoded->complete) return;
    FUZZ_CHECK(decoded->containerOk && decoded->parityOk && decoded->checksumOk);
    FUZZ_CHECK(decoded->did == image[3] && decoded->sdid == image[4]);
    if (image[5] >= 1) FUZZ_CHECK(decoded->payloadDescriptor == image[6]);
}

void CheckBuiltMessage(std::uint8_t messageNumber, std::uint64_t utcTicks1601, std::int32_t vbiWidth, bool tenBit,
                       bool hd, LinePlace place) {
    signal::Scte104AliveRequest message;
    message.SetScte104Time(messageNumber, utcTicks1601);
    const auto decoded = BuildAndDecode(signal::BuildAncImage(message), vbiWidth, tenBit, hd, place);

    const bool written = !tenBit || kImageBytes <= static_cast<std::uint32_t>(vbiWidth / 2);
    FUZZ_CHECK(decoded.has_value() == written);
    if (!decoded) return;
    FUZZ_CHECK(decoded->Valid());
    FUZZ_CHECK(decoded->messageNumber == messageNumber);
    // Microseconds since 1980-01-06 UTC, wrapping as unsigned 64-bit.
    const std::uint64_t microseconds = (utcTicks1601 - signal::kScte104EpochTicks1601) / 10;
    FUZZ_CHECK(decoded->seconds == static_cast<std::uint32_t>(microseconds / 1000000));
    FUZZ_CHECK(decoded->microseconds == microseconds % 1000000);
}

}  // namespace kestrum::fuzz
