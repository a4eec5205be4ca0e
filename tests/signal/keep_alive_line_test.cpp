// The four keep-alive line layouts, byte for byte.
#include "signal/keep_alive_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "signal/scte104.h"
#include "support/worked_example.h"

namespace kestrum::signal {
namespace {

constexpr std::uint8_t kPicture = 0x5C;  // what the wipe left in the buffer

// A line buffer pre-filled as if a picture had been built in it, at an odd
// address so no 16-bit alignment is assumed.
class AliveLine : public ::testing::Test {
protected:
    static constexpr std::size_t kBytes = 4 * 1920 + 8;

    AliveLine() : storage_(kBytes + 1, kPicture) {
        Scte104AliveRequest message;
        message.SetScte104Time(3, example::kExampleTicks);
        image_ = BuildAncImage(message);
    }
    std::uint8_t* line() { return storage_.data() + 1; }
    std::uint16_t Word(std::size_t index) {
        return static_cast<std::uint16_t>(line()[2 * index] | (line()[2 * index + 1] << 8));
    }

    AncImage image_{};

private:
    std::vector<std::uint8_t> storage_;
};

TEST_F(AliveLine, EightBitStandardDefinition) {
    EXPECT_EQ(BuildAliveLine8(line(), 720, false, image_), 30);
    for (std::size_t i = 0; i < 29; ++i) {
        EXPECT_EQ(line()[i], image_[i]) << "byte " << i;
    }
    EXPECT_EQ(line()[28], 0x00);       // checksum place
    EXPECT_EQ(line()[29], kPicture);   // not written: the picture's byte
    EXPECT_EQ(line()[30], 0x10);       // blanking beyond the packet
    EXPECT_EQ(line()[31], kPicture);   // odd bytes are not blanked
    EXPECT_EQ(line()[1438], 0x10);     // last blanked byte
    EXPECT_EQ(line()[1440], kPicture);
}

TEST_F(AliveLine, EightBitHighDefinition) {
    EXPECT_EQ(BuildAliveLine8(line(), 1920, true, image_), 58);
    for (std::size_t k = 0; k < 29; ++k) {
        EXPECT_EQ(line()[2 * k], 0x10) << "byte " << 2 * k;
        EXPECT_EQ(line()[2 * k + 1], image_[k]) << "byte " << 2 * k + 1;
    }
    EXPECT_EQ(line()[57], 0x00);  // checksum place
    EXPECT_EQ(line()[58], 0x10);
    EXPECT_EQ(line()[59], kPicture);
}

TEST_F(AliveLine, EightBitWithoutBlankingWritesOnlyThePacket) {
    EXPECT_EQ(BuildAliveLine8(line(), 0, true, image_), 58);
    EXPECT_EQ(line()[0], kPicture);
    EXPECT_EQ(line()[1], 0x00);
    EXPECT_EQ(line()[58], kPicture);
}

// A word in its container: the 10-bit value in bits 15..6.
constexpr std::uint16_t Container(std::uint16_t word) { return static_cast<std::uint16_t>(word << 6); }
static_assert(Container(example::kExampleWords[3]) == 0x9040);  // DID 0x241
static_assert(Container(example::kExampleWords[28]) == 0x7980);  // checksum 0x1E6

TEST_F(AliveLine, TenBitStandardDefinition) {
    EXPECT_EQ(BuildAliveLine10(line(), 720, false, image_), 60);
    for (std::size_t k = 0; k < 29; ++k) {
        EXPECT_EQ(Word(k), Container(example::kExampleWords[k])) << "word " << k;
    }
    EXPECT_EQ(Word(29), 0x0000);  // blanking 0x8000 shifted out after the checksum
    EXPECT_EQ(Word(30), 0x1000);  // blanking beyond the packet stays as it is
    EXPECT_EQ(Word(31), 0x8000);
    EXPECT_EQ(Word(1439), 0x8000);
    EXPECT_EQ(Word(1440), kPicture * 0x101);
}

TEST_F(AliveLine, TenBitHighDefinition) {
    EXPECT_EQ(BuildAliveLine10(line(), 1920, true, image_), 116);
    for (std::size_t k = 0; k < 29; ++k) {
        EXPECT_EQ(Word(2 * k), Container(example::kExampleWords[k])) << "word " << 2 * k;
        EXPECT_EQ(Word(2 * k + 1), 0x8000) << "word " << 2 * k + 1;
    }
    EXPECT_EQ(Word(58), 0x1000);
    EXPECT_EQ(Word(3839), 0x8000);
    EXPECT_EQ(Word(3840), kPicture * 0x101);
}

struct NarrowCase {
    const char* name;
    std::int32_t vbiWidth;
    bool hd;
    std::int32_t bytes;
};

// Too narrow for the packet (fewer than 58 pixels): the line carries its
// blanking with the packet's words shifted, and nothing else.
TEST_F(AliveLine, TenBitTooNarrowCarriesShiftedBlankingOnly) {
    const NarrowCase cases[] = {
        {"HD, 57 pixels", 57, true, 116},
        {"SD, 57 pixels", 57, false, 60},
        {"SD, 20 pixels", 20, false, 60},
    };
    for (const NarrowCase& row : cases) {
        std::vector<std::uint8_t> buffer(4 * 64 + 1, kPicture);
        std::uint8_t* narrow = buffer.data() + 1;
        EXPECT_EQ(BuildAliveLine10(narrow, row.vbiWidth, row.hd, image_), row.bytes) << row.name;
        const std::size_t step = row.hd ? 2 : 1;
        const std::size_t shifted = row.hd ? 58 : 30;
        for (std::size_t w = 0; w < 64; ++w) {
            const bool blanked = w < 2 * static_cast<std::size_t>(row.vbiWidth);
            std::uint16_t expected = blanked ? (w % 2 == 0 ? 0x1000 : 0x8000) : kPicture * 0x101;
            if (w < shifted && w % step == 0) {
                expected = static_cast<std::uint16_t>(expected << 6);
            }
            const auto actual = static_cast<std::uint16_t>(narrow[2 * w] | (narrow[2 * w + 1] << 8));
            EXPECT_EQ(actual, expected) << row.name << ", word " << w;
        }
    }
}

}  // namespace
}  // namespace kestrum::signal
