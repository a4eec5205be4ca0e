// Fuzzes the ancillary-data RTP parser with whole packets as they might
// arrive from the network, and checks it against the builder.
//
// Input: the packet bytes, unchanged.
// Invariants:
//   - the parser never reads past the end (AddressSanitizer) and never crashes;
//   - what it accepts is self-consistent: every ANC packet has DID, SDID, DC,
//     DC & 0xFF user words and a checksum, each word 10 bits wide;
//   - building from what it accepted and parsing again gives the same result;
//   - for a packet with no CSRC, extension or padding and zero reserved bits,
//     building gives back the input byte for byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "outputs/common/rtp/anc_rtp.h"

namespace {

using kestrum::rtp::AncPacketOnWire;
using kestrum::rtp::ParsedAncRtp;

bool SamePackets(const std::vector<AncPacketOnWire>& a, const std::vector<AncPacketOnWire>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].colorChannel != b[i].colorChannel || a[i].lineNumber != b[i].lineNumber ||
            a[i].horizontalOffset != b[i].horizontalOffset || a[i].streamFlag != b[i].streamFlag ||
            a[i].streamNumber != b[i].streamNumber || a[i].words != b[i].words) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::rtp;
    // A copy of exactly `size` bytes, so any read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    ParsedAncRtp parsed;
    if (!ParseAncRtpPacket(bytes, parsed)) return 0;

    for (const AncPacketOnWire& packet : parsed.packets) {
        FUZZ_CHECK(packet.words.size() >= 4);
        FUZZ_CHECK(packet.words.size() == 4 + (packet.words[2] & 0xFFu));
        for (uint16_t word : packet.words) FUZZ_CHECK(word <= 0x3FF);
    }

    const std::vector<uint8_t> rebuilt =
        BuildAncRtpPacket(parsed.header, parsed.extendedSequenceNumber, parsed.field, parsed.packets);
    FUZZ_CHECK(!rebuilt.empty());
    ParsedAncRtp again;
    FUZZ_CHECK(ParseAncRtpPacket(rebuilt, again));
    FUZZ_CHECK(again.header.sequenceNumber == parsed.header.sequenceNumber);
    FUZZ_CHECK(again.header.timestamp == parsed.header.timestamp);
    FUZZ_CHECK(again.header.ssrc == parsed.header.ssrc);
    FUZZ_CHECK(again.header.payloadType == parsed.header.payloadType);
    FUZZ_CHECK(again.header.marker == parsed.header.marker);
    FUZZ_CHECK(again.extendedSequenceNumber == parsed.extendedSequenceNumber);
    FUZZ_CHECK(again.field == parsed.field);
    FUZZ_CHECK(SamePackets(again.packets, parsed.packets));

    const bool plainHeader = bytes[0] == 0x80;
    const bool reservedZero = (bytes[17] & 0x3F) == 0 && bytes[18] == 0 && bytes[19] == 0;
    if (plainHeader && reservedZero) FUZZ_CHECK(rebuilt == bytes);
    return 0;
}
