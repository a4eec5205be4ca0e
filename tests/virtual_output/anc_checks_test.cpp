// The ancillary checks: the keep-alive packet found on a played VBI line in
// each of its four layouts, decoded and checked word by word.
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

class AncChecksTest : public VirtualOutputTest {
protected:
    static OutputEntry Entry(bool hd) {
        OutputEntry entry = SmallProgressive();
        if (hd) entry.video.height = 720;
        return entry;
    }

    // Puts `line` on VBI line 9 of field 1 in one frame and plays it.
    OpenedOutput PlayLine(bool hd, const std::vector<std::uint8_t>& line, std::int32_t format) {
        OpenedForTest opened = Open(Entry(hd));
        EXPECT_TRUE(opened.vbi);
        if (!opened.vbi) return {};
        EXPECT_EQ(opened.video->BeginFrame(opened.control.Position() + 1, 0), S_OK);
        EXPECT_EQ(opened.vbi->PutVbiLine(line.data(), static_cast<std::int32_t>(line.size()), format, 9, 1), S_OK);
        EXPECT_EQ(opened.video->EndFrame(), S_OK);
        opened.control.Step();
        return opened.control;
    }
};

TEST_F(AncChecksTest, TheWorkedExampleIsDecodedInEveryLayout) {
    const auto& words = WorkedExampleWords();
    struct Row {
        const char* what;
        bool hd;
        std::vector<std::uint8_t> line;
        std::int32_t format;
    };
    const Row rows[] = {
        {"8-bit SD, 30 bytes", false, Line8BitSd(words), kVbiFormat8Bit},
        {"8-bit HD, 58 bytes", true, Line8BitHd(words), kVbiFormat8Bit},
        {"10-bit SD, 60 bytes", false, Line10BitSd(words), kVbiFormat10Bit},
        {"10-bit HD, 116 bytes", true, Line10BitHd(words), kVbiFormat10Bit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenedOutput output = PlayLine(row.hd, row.line, row.format);
        const auto packets = output.Packets();
        ASSERT_EQ(packets.size(), 1u);
        const AncPacketRecord& p = packets[0];
        EXPECT_EQ(p.position, output.Position());
        EXPECT_EQ(p.field, 1);
        EXPECT_EQ(p.line, 9);
        EXPECT_EQ(p.format, row.format);
        EXPECT_EQ(p.hd, row.hd);
        EXPECT_TRUE(p.complete);
        EXPECT_TRUE(p.containerOk);
        EXPECT_TRUE(p.parityOk);
        EXPECT_TRUE(p.checksumOk);
        EXPECT_EQ(p.did, 0x41);
        EXPECT_EQ(p.sdid, 0x07);
        EXPECT_EQ(p.dataCount, 22);
        EXPECT_EQ(p.payloadDescriptor, 0x08);
        EXPECT_EQ(p.opId, 0x0003);
        EXPECT_EQ(p.messageSize, 21);
        EXPECT_EQ(p.messageNumber, 3);
        EXPECT_EQ(p.seconds, kWorkedExampleSeconds);
        EXPECT_EQ(p.microseconds, kWorkedExampleMicroseconds);
        EXPECT_TRUE(p.Valid());
        const Statistics stats = output.Stats();
        EXPECT_EQ(stats.packets, 1u);
        EXPECT_EQ(stats.packetsValid, 1u);
        EXPECT_EQ(stats.vbiLinesWithoutPacket, 0u);
    }
}

TEST_F(AncChecksTest, DamagedPacketsAreFlagged) {
    auto with = [](std::size_t index, std::uint16_t word) {
        std::vector<std::uint16_t> words = WorkedExampleWords();
        words[index] = word;
        return words;
    };
    std::vector<std::uint16_t> otherDid = with(3, 0x140);  // DID 0x40, parity right
    otherDid[28] = 0x2E5;                                   // checksum made right for it
    std::vector<std::uint8_t> dirtyContainer = Line10BitSd(WorkedExampleWords());
    dirtyContainer[2 * 17] |= 0x01;  // a low bit in the container of the message number
    std::vector<std::uint16_t> truncated = WorkedExampleWords();
    truncated.resize(20);

    struct Row {
        const char* what;
        std::vector<std::uint8_t> line;
        bool parityOk, checksumOk, containerOk, identifiersOk, complete;
    };
    const Row rows[] = {
        //                                                                parity sum   box    ids    complete
        {"checksum off by one", Line10BitSd(with(28, 0x1E7)),              true,  false, true,  true,  true},
        {"parity bit 8 flipped", Line10BitSd(with(17, 0x303)),             false, false, true,  true,  true},
        {"bit 9 equal to bit 8", Line10BitSd(with(4, 0x307)),              false, true,  true,  true,  true},
        {"another DID", Line10BitSd(otherDid),                             true,  true,  true,  false, true},
        {"dirty container bits", dirtyContainer,                           true,  true,  false, true,  true},
        {"cut short", Line10BitSd(truncated),                              false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenedOutput output = PlayLine(false, row.line, kVbiFormat10Bit);
        const auto packets = output.Packets();
        ASSERT_EQ(packets.size(), 1u);
        const AncPacketRecord& p = packets[0];
        EXPECT_EQ(p.complete, row.complete);
        EXPECT_EQ(p.parityOk, row.parityOk);
        EXPECT_EQ(p.checksumOk, row.checksumOk);
        EXPECT_EQ(p.containerOk, row.containerOk);
        EXPECT_EQ(p.IdentifiersOk(), row.identifiersOk);
        EXPECT_FALSE(p.Valid());
        EXPECT_EQ(output.Stats().packetsValid, 0u);
        EXPECT_FALSE(output.Stats().SignalClean());
    }
}

TEST_F(AncChecksTest, TheEightBitFormIsCompletedBeforeItIsChecked) {
    // A wrong byte passes parity and checksum once completed, but the
    // message it carries is wrong.
    std::vector<std::uint16_t> words = WorkedExampleWords();
    words[8] = 0x204;  // opID 0x0004
    OpenedOutput output = PlayLine(true, Line8BitHd(words), kVbiFormat8Bit);
    const auto packets = output.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_TRUE(packets[0].parityOk);
    EXPECT_TRUE(packets[0].checksumOk);
    EXPECT_EQ(packets[0].opId, 4);
    EXPECT_FALSE(packets[0].MessageOk());
    EXPECT_FALSE(packets[0].Valid());
}

TEST_F(AncChecksTest, LinesWithoutAPacketAndPacketsNotPlayedAreCountedApart) {
    OpenedForTest opened = Open(Entry(false));
    const std::vector<std::uint8_t> blank = Line10BitSd(std::vector<std::uint16_t>(29, 0x040));
    const std::vector<std::uint8_t> packet = Line10BitSd(WorkedExampleWords());
    const std::uint64_t position = opened.control.Position();
    // A blank line that is played, and a packet in a frame the output passes.
    ASSERT_EQ(opened.video->BeginFrame(position + 1, 0), S_OK);
    ASSERT_EQ(opened.vbi->PutVbiLine(blank.data(), 60, 2, 9, 1), S_OK);
    ASSERT_EQ(opened.video->EndFrame(), S_OK);
    ASSERT_EQ(opened.video->BeginFrame(position + 2, 0), S_OK);
    ASSERT_EQ(opened.vbi->PutVbiLine(packet.data(), 60, 2, 9, 1), S_OK);
    opened.control.Step(2);
    EXPECT_EQ(opened.video->EndFrame(), S_FALSE);
    const Statistics stats = opened.control.Stats();
    EXPECT_EQ(stats.vbiLinesWithoutPacket, 1u);
    EXPECT_EQ(stats.packets, 0u);
    EXPECT_TRUE(opened.control.Packets().empty());
}

}  // namespace
}  // namespace kestrum::virtual_output::test
