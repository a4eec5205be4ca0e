/*
 * Checks the bytes of RTP packets that carry ancillary data, in both directions. Small helpers
 * build ancillary words with parity and checksum, and a second set of hand-written bytes gives the
 * expected packet without calling the code under test. The builder is compared with those bytes
 * first; later cases feed its output to the parser, whole, damaged or with optional RTP parts
 * spliced in. The byte positions edited in those cases rest on a 12-byte RTP header and an 8-byte
 * payload header, so the ancillary data starts at byte 20.
 */
#include "outputs/common/rtp/anc_rtp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::rtp {
namespace {

// A byte as a 10-bit word: bit 8 even parity, bit 9 its inverse.
uint16_t Word10(uint8_t value) {
    // 0x07 has three bits set, so bit 8 goes on to make the count even: 0x107. 0x41 has two, so
    // bit 9 is set instead: 0x241.
    const bool odd = __builtin_popcount(value) & 1;
    return static_cast<uint16_t>(value | (odd ? 0x100 : 0x200));
}

// DID, SDID, DC, user words, checksum (9-bit sum, bit 9 = !bit 8).
std::vector<uint16_t> LineWords(uint8_t did, uint8_t sdid, const std::vector<uint8_t>& user) {
    // The third word is the user word count cut to eight bits, so `user` may hold at most 255
    // bytes; 256 would be announced as 0.
    std::vector<uint16_t> words{Word10(did), Word10(sdid), Word10(static_cast<uint8_t>(user.size()))};
    for (uint8_t byte : user) words.push_back(Word10(byte));
    uint16_t sum = 0;
    // The mask drops bit 9 of every word before adding and any carry out of nine bits after it.
    // For SmallPacket the sum runs 0x041, 0x148, 0x04A, 0x14B, 0x04D; bit 8 ends up clear, so bit
    // 9 is set and the checksum is 0x24D.
    for (uint16_t word : words) sum = static_cast<uint16_t>((sum + (word & 0x1FF)) & 0x1FF);
    words.push_back(static_cast<uint16_t>(sum | ((sum & 0x100) ? 0 : 0x200)));
    return words;
}

// WithHeaders spells these same values out as bytes, so a change here needs the same change there.
const RtpHeaderFields kHeader{.sequenceNumber = 0x1234, .timestamp = 90000, .ssrc = 0xDEADBEEF,
                              .payloadType = 100, .marker = true};

// Sets only the line and the words. The 0xFFF offset and the zero C, S and StreamNum in
// kSmallPacketBits are therefore the defaults of AncPacketOnWire, which the byte comparison checks
// as well.
AncPacketOnWire SmallPacket() {
    AncPacketOnWire packet;
    packet.lineNumber = 9;
    packet.words = LineWords(0x41, 0x07, {0x01, 0x02});  // 0x241 0x107 0x102 0x101 0x102 0x24D
    return packet;
}

// The extended sequence number is fixed at 1, so a packet compared with this must be built with 1.
// `length` fills only the low byte of the 16-bit Length, which limits the payload to 255 bytes.
std::vector<uint8_t> WithHeaders(uint8_t fieldByte, uint8_t ancCount, uint8_t length, std::vector<uint8_t> payload) {
    std::vector<uint8_t> bytes{
        /* V=2 P=0 X=0 CC=0 */ 0x80, /* M=1 PT=100 */ 0xE4, /* sequence */ 0x12, 0x34,
        /* timestamp 90000 */ 0x00, 0x01, 0x5F, 0x90, /* SSRC */ 0xDE, 0xAD, 0xBE, 0xEF,
        /* extended sequence */ 0x00, 0x01, /* Length */ 0x00, length,
        /* ANC_Count */ ancCount, /* F, reserved */ fieldByte, /* reserved */ 0x00, 0x00};
    for (uint8_t byte : payload) bytes.push_back(byte);
    return bytes;
}

// 32 header bits and six 10-bit words make 92 bits; four zero bits bring them to 96, the 12 bytes
// given as Length.
const std::vector<uint8_t> kSmallPacketBits{
    /* C=0, Line_Number 9 (bits 10..4) */ 0x00,
    /* Line_Number bits 3..0, Horizontal_Offset 0xFFF bits 11..8 */ 0x9F,
    /* Horizontal_Offset bits 7..0 */ 0xFF,
    /* S=0, StreamNum 0 */ 0x00,
    /* DID 0x241 bits 9..2 */ 0x90,
    /* DID bits 1..0, SDID 0x107 bits 9..4 */ 0x50,
    /* SDID bits 3..0, DC 0x102 bits 9..6 */ 0x74,
    /* DC bits 5..0, UDW 0x101 bits 9..8 */ 0x09,
    /* UDW 0x101 bits 7..0 */ 0x01,
    /* UDW 0x102 bits 9..2 */ 0x40,
    /* UDW bits 1..0, checksum 0x24D bits 9..4 */ 0xA4,
    /* checksum bits 3..0, four zero bits to the 32-bit boundary */ 0xD0};

TEST(AncRtpPacket, BuildsLabelledBytesForEachField) {
    const AncPacketOnWire packets[] = {SmallPacket()};
    struct Case {
        AncFieldBits field;
        uint8_t fieldByte;
    };
    // F is the top two bits of its byte: 00 progressive, 10 first field (0x80), 11 second field
    // (0xC0). 01 is left out here and must be refused by the parser.
    for (const Case& c : {Case{AncFieldBits::Progressive, 0x00}, Case{AncFieldBits::FirstField, 0x80},
                          Case{AncFieldBits::SecondField, 0xC0}}) {
        SCOPED_TRACE(static_cast<int>(c.field));
        EXPECT_EQ(BuildAncRtpPacket(kHeader, 1, c.field, packets),
                  WithHeaders(c.fieldByte, /* ANC_Count */ 1, /* Length */ 12, kSmallPacketBits));
    }
}

TEST(AncRtpPacket, EachPacketStartsOnA32BitBoundary) {
    AncPacketOnWire second;
    second.colorChannel = true;
    second.lineNumber = 10;
    second.horizontalOffset = 0;
    second.streamFlag = true;
    second.streamNumber = 3;
    second.words = LineWords(0x60, 0x60, {});  // 0x260 0x260 0x200 0x2C0
    const AncPacketOnWire packets[] = {SmallPacket(), second};

    // The second packet takes 32 + 4 * 10 = 72 bits and needs 24 zero bits to reach 96. Both
    // packets are 12 bytes long, so Length is 24 and the second starts at byte 12 of the data.
    std::vector<uint8_t> payload = kSmallPacketBits;
    const std::vector<uint8_t> secondBits{
        /* C=1, Line_Number 10 bits 10..4 */ 0x80,
        /* Line_Number bits 3..0, Horizontal_Offset 0 */ 0xA0, 0x00,
        /* S=1, StreamNum 3 */ 0x83,
        /* DID 0x260 */ 0x98, /* DID, SDID 0x260 */ 0x26, /* SDID, DC 0x200 */ 0x08,
        /* DC, checksum 0x2C0 */ 0x02, /* checksum */ 0xC0,
        /* zero bits to the boundary */ 0x00, 0x00, 0x00};
    payload.insert(payload.end(), secondBits.begin(), secondBits.end());
    EXPECT_EQ(BuildAncRtpPacket(kHeader, 1, AncFieldBits::Progressive, packets),
              WithHeaders(0x00, /* ANC_Count */ 2, /* Length */ 24, payload));
}

TEST(AncRtpPacket, KeepAliveSizedPacketPadsItsLastWord) {
    // DID 0x41 SDID 0x07 with 22 user words: 26 words, 260 bits after the
    // 32-bit packet header, so 28 zero bits close the last 32-bit word.
    std::vector<uint8_t> user(22);
    for (size_t i = 0; i < user.size(); ++i) user[i] = static_cast<uint8_t>(0xA0 + i);
    AncPacketOnWire packet;
    packet.lineNumber = 13;
    packet.words = LineWords(0x41, 0x07, user);
    const AncPacketOnWire packets[] = {packet};

    const std::vector<uint8_t> bytes = BuildAncRtpPacket(kHeader, 0, AncFieldBits::FirstField, packets);
    ASSERT_EQ(bytes.size(), 12u + 8u + 40u);
    EXPECT_EQ(bytes[14], 0x00);
    EXPECT_EQ(bytes[15], 40) << "Length counts from the first C bit";
    EXPECT_EQ(bytes[16], 1) << "ANC_Count";
    // 32 + 260 bits end 4 bits into byte 36 of the ANC data; the rest of that
    // byte and bytes 37..39 are padding.
    EXPECT_EQ(bytes[20 + 36] & 0x0F, 0);
    EXPECT_EQ(bytes[20 + 37], 0);
    EXPECT_EQ(bytes[20 + 38], 0);
    EXPECT_EQ(bytes[20 + 39], 0);

    ParsedAncRtp parsed;
    ASSERT_TRUE(ParseAncRtpPacket(bytes, parsed));
    ASSERT_EQ(parsed.packets.size(), 1u);
    EXPECT_EQ(parsed.packets[0].words, packet.words);
    EXPECT_EQ(parsed.packets[0].lineNumber, 13);
}

TEST(AncRtpPacket, EmptyPayloadCarriesOnlyTheHeaders) {
    // No ancillary packets is valid input and gives the 20 header bytes. It must stay distinct
    // from an empty vector, which is how the builder refuses.
    const std::vector<uint8_t> bytes = BuildAncRtpPacket(kHeader, 1, AncFieldBits::SecondField, {});
    EXPECT_EQ(bytes, WithHeaders(0xC0, 0, 0, {}));
    ParsedAncRtp parsed;
    ASSERT_TRUE(ParseAncRtpPacket(bytes, parsed));
    EXPECT_TRUE(parsed.packets.empty());
    EXPECT_EQ(parsed.field, AncFieldBits::SecondField);
}

TEST(AncRtpPacket, RoundTripKeepsEveryField) {
    AncPacketOnWire a = SmallPacket();
    a.colorChannel = true;
    // The largest value that 11 bits hold; 0x7F below is the same for the 7-bit stream number.
    a.lineNumber = 0x7FF;
    a.horizontalOffset = 0x123;
    a.streamFlag = true;
    a.streamNumber = 0x7F;
    AncPacketOnWire b;
    b.lineNumber = 572;
    // 255 user words make 259 words, or 2622 bits with the packet header, padded to 328 bytes.
    // Length then needs its high byte, and the packet after this one is found only if the padding
    // is skipped correctly.
    b.words = LineWords(0x61, 0x01, std::vector<uint8_t>(255, 0x5A));  // the longest packet
    const AncPacketOnWire packets[] = {a, b, SmallPacket()};
    const RtpHeaderFields header{.sequenceNumber = 0xFFFF, .timestamp = 0xFFFFFFFF, .ssrc = 7,
                                 .payloadType = 127, .marker = false};

    ParsedAncRtp parsed;
    ASSERT_TRUE(ParseAncRtpPacket(BuildAncRtpPacket(header, 0xABCD, AncFieldBits::FirstField, packets), parsed));
    EXPECT_EQ(parsed.header.sequenceNumber, 0xFFFF);
    EXPECT_EQ(parsed.header.timestamp, 0xFFFFFFFFu);
    EXPECT_EQ(parsed.header.ssrc, 7u);
    EXPECT_EQ(parsed.header.payloadType, 127);
    EXPECT_FALSE(parsed.header.marker);
    EXPECT_EQ(parsed.extendedSequenceNumber, 0xABCD);
    EXPECT_EQ(parsed.field, AncFieldBits::FirstField);
    ASSERT_EQ(parsed.packets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed.packets[i].colorChannel, packets[i].colorChannel);
        EXPECT_EQ(parsed.packets[i].lineNumber, packets[i].lineNumber);
        EXPECT_EQ(parsed.packets[i].horizontalOffset, packets[i].horizontalOffset);
        EXPECT_EQ(parsed.packets[i].streamFlag, packets[i].streamFlag);
        EXPECT_EQ(parsed.packets[i].streamNumber, packets[i].streamNumber);
        EXPECT_EQ(parsed.packets[i].words, packets[i].words);
    }
}

TEST(AncRtpPacket, RefusesInputItCannotSendAsGiven) {
    struct Case {
        std::string name;
        AncPacketOnWire packet;
    };
    auto with = [](auto change) {
        AncPacketOnWire packet = SmallPacket();
        change(packet);
        return packet;
    };
    // SmallPacket's DC is 2, so exactly 3 + 2 + 1 = 6 words are valid. The two count cases give 5
    // and 7, and the last keeps just DID, SDID and DC. The numeric cases each go one past the
    // largest value the field can hold.
    const Case cases[] = {
        {"line number over 11 bits", with([](AncPacketOnWire& p) { p.lineNumber = 0x800; })},
        {"offset over 12 bits", with([](AncPacketOnWire& p) { p.horizontalOffset = 0x1000; })},
        {"stream number over 7 bits", with([](AncPacketOnWire& p) { p.streamNumber = 0x80; })},
        {"word over 10 bits", with([](AncPacketOnWire& p) { p.words[3] = 0x400; })},
        {"fewer words than DC says", with([](AncPacketOnWire& p) { p.words.pop_back(); })},
        {"more words than DC says", with([](AncPacketOnWire& p) { p.words.push_back(0x200); })},
        {"no checksum", with([](AncPacketOnWire& p) { p.words.resize(3); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AncPacketOnWire packets[] = {c.packet};
        EXPECT_TRUE(BuildAncRtpPacket(kHeader, 0, AncFieldBits::Progressive, packets).empty());
    }
    // One more than the single-byte ANC_Count can express. At 12 bytes each the data is 3072
    // bytes, which would still fit Length, so the count alone is over its field.
    const std::vector<AncPacketOnWire> tooMany(256, SmallPacket());
    EXPECT_TRUE(BuildAncRtpPacket(kHeader, 0, AncFieldBits::Progressive, tooMany).empty());
}

TEST(AncRtpPacket, ParserRejectsDamagedInput) {
    const AncPacketOnWire packets[] = {SmallPacket()};
    const std::vector<uint8_t> good = BuildAncRtpPacket(kHeader, 1, AncFieldBits::Progressive, packets);
    ParsedAncRtp parsed;
    ASSERT_TRUE(ParseAncRtpPacket(good, parsed));

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // Works on a copy, so the cases below stay independent and each one carries a single kind of
    // damage.
    auto edit = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // `good` is 32 bytes long. A CSRC count of 15 would need 60 bytes after the fixed header. With
    // the extension bit set, bytes 14 and 15 are read as an extension length of 12 words, 48
    // bytes. A padding count includes its own byte, so zero is impossible. Changing byte 26 to
    // 0x7F turns DC from 0x102 into 0x3C2, whose low eight bits announce 194 user words.
    const Case cases[] = {
        {"empty", {}},
        {"RTP header cut short", cut(11)},
        {"payload header cut short", cut(19)},
        {"ANC data cut short", cut(good.size() - 1)},
        {"trailing byte after Length", longer},
        {"version 1", edit(0, 0x40)},
        {"CSRC count past the end", edit(0, 0x8F)},
        {"extension header past the end", edit(0, 0x90)},
        {"padding count past the end", [&] { auto b = edit(0, 0xA0); b.back() = 0xFF; return b; }()},
        {"padding count zero", [&] { auto b = edit(0, 0xA0); b.back() = 0x00; return b; }()},
        {"Length larger than the packet", edit(15, 13)},
        {"Length smaller than the packet", edit(15, 8)},
        {"ANC_Count larger than the data", edit(16, 2)},
        {"ANC_Count smaller than the data", edit(16, 0)},
        {"F value 01", edit(17, 0x40)},
        {"DC larger than the data", edit(26, 0x7F)},
        {"non-zero alignment bits", edit(good.size() - 1, 0xD1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseAncRtpPacket(c.bytes, parsed));
    }
}

TEST(AncRtpPacket, ParserSkipsCsrcExtensionAndPadding) {
    const AncPacketOnWire packets[] = {SmallPacket()};
    const std::vector<uint8_t> plain = BuildAncRtpPacket(kHeader, 1, AncFieldBits::Progressive, packets);
    // Only the fixed header is copied first, because CSRC and extension go between it and the
    // payload header.
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 12);
    bytes[0] = 0x80 | 0x20 | 0x10 | 0x01;  // padding, extension, one CSRC
    bytes.insert(bytes.end(), {/* CSRC */ 1, 2, 3, 4, /* profile */ 0xBE, 0xDE, /* one word */ 0, 1, 9, 9, 9, 9});
    bytes.insert(bytes.end(), plain.begin() + 12, plain.end());
    // The last byte is the padding count, itself included. Length still says 12, so the parser has
    // to take the padding off before it compares Length with what remains.
    bytes.insert(bytes.end(), {0, 0, 0, 4});  // four bytes of padding

    ParsedAncRtp parsed;
    ASSERT_TRUE(ParseAncRtpPacket(bytes, parsed));
    ASSERT_EQ(parsed.packets.size(), 1u);
    EXPECT_EQ(parsed.packets[0].words, SmallPacket().words);
}

}  // namespace
}  // namespace kestrum::rtp
