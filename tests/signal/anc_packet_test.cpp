// The ancillary packet: 10-bit words against hand-labelled wire words.
#include "signal/anc_packet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "support/worked_example.h"

namespace kestrum::signal {
namespace {

constexpr std::uint16_t kGuardWord = 0xBEEF;

AncImage ExampleImage() {
    Scte104AliveRequest message;
    message.SetScte104Time(3, example::kExampleTicks);
    return BuildAncImage(message);
}

using example::kExampleWords;

struct WordCase {
    std::uint8_t value;
    std::uint16_t word;
};

TEST(AncWord10, ParityTable) {
    const WordCase cases[] = {
        {0x00, 0x200}, {0x01, 0x101}, {0x03, 0x203}, {0xFF, 0x2FF},
        {0x41, 0x241},  // DID
        {0x07, 0x107},  // SDID
        {0x16, 0x116},  // data count
        {0x08, 0x108},  // payload descriptor
        {0x80, 0x180}, {0xFE, 0x1FE},
    };
    for (const WordCase& row : cases) {
        EXPECT_EQ(AncWord10(row.value), row.word) << "value " << int{row.value};
    }
}

TEST(BuildAncImage, WorkedExample) {
    const AncImage expected = {
        0x00, 0xFF, 0xFF,  // ancillary data flag
        0x41, 0x07,        // DID, SDID
        0x16,              // data count
        0x08,              // payload descriptor
        0x00, 0x03, 0x00, 0x15, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x03,
        0x00, 0x00, 0x53, 0x72, 0x11, 0x70, 0x00, 0x01, 0xE2, 0x40,
        0x00,              // checksum place
    };
    EXPECT_EQ(ExampleImage(), expected);
}

TEST(PackAncPacket10, WorkedExampleWords) {
    std::array<std::uint16_t, 29> words{};
    ASSERT_TRUE(PackAncPacket10(ExampleImage(), 29, words.data(), 1));
    EXPECT_EQ(words, kExampleWords);
}

// The checksum's bit 9 is the inverse of its bit 8, here with bit 8 clear:
// an all-zero time sums to 0x327A, so the checksum is 0x27A.
TEST(PackAncPacket10, ChecksumWithBit8Clear) {
    Scte104AliveRequest message;
    message.SetScte104Time(0, kScte104EpochTicks1601);
    std::array<std::uint16_t, 29> words{};
    ASSERT_TRUE(PackAncPacket10(BuildAncImage(message), 29, words.data(), 1));
    EXPECT_EQ(words[28], 0x27A);
}

// With stride 2 the packet takes every other word and the words between
// keep what they held.
TEST(PackAncPacket10, StrideLeavesWordsBetweenUntouched) {
    std::vector<std::uint16_t> words(58, kGuardWord);
    ASSERT_TRUE(PackAncPacket10(ExampleImage(), 29, words.data(), 2));
    for (std::size_t k = 0; k < 29; ++k) {
        EXPECT_EQ(words[2 * k], kExampleWords[k]) << "packet word " << k;
        EXPECT_EQ(words[2 * k + 1], kGuardWord) << "word " << 2 * k + 1;
    }
}

struct RefusalCase {
    const char* name;
    std::size_t byte;  // image byte to change
    std::uint8_t value;
    std::int32_t availableWords;
    std::int32_t stride;
    bool packed;
};

TEST(PackAncPacket10, RefusesWithoutWritingTable) {
    const RefusalCase cases[] = {
        {"exactly enough words", 0, 0x00, 29, 1, true},
        {"one word short", 0, 0x00, 28, 1, false},
        {"no words", 0, 0x00, 0, 1, false},
        {"negative count compares as unsigned", 0, 0x00, -1, 1, true},
        {"first flag byte wrong", 0, 0x01, 29, 1, false},
        {"second flag byte wrong", 1, 0xFE, 29, 1, false},
        {"third flag byte wrong", 2, 0x00, 29, 1, false},
        {"zero stride", 0, 0x00, 29, 0, false},
        {"negative stride", 0, 0x00, 29, -2, false},
        {"data count past the image", 5, 0x17, 300, 1, false},
    };
    for (const RefusalCase& row : cases) {
        AncImage image = ExampleImage();
        image[row.byte] = row.value;
        std::vector<std::uint16_t> words(64, kGuardWord);
        EXPECT_EQ(PackAncPacket10(image, row.availableWords, words.data(), row.stride), row.packed)
            << row.name;
        if (!row.packed) {
            for (const std::uint16_t word : words) {
                ASSERT_EQ(word, kGuardWord) << row.name;
            }
        }
    }
}

// The pointer form follows the data count, whatever the image's length.
TEST(PackAncPacket10, PointerFormFollowsDataCount) {
    const std::uint8_t image[] = {0x00, 0xFF, 0xFF, 0x41, 0x07, 0x01, 0x08};  // one user word
    std::vector<std::uint16_t> words(16, kGuardWord);
    ASSERT_TRUE(PackAncPacket10(image, 8, words.data(), 1));
    const std::uint16_t expected[] = {
        0x000, 0x3FF, 0x3FF,  // flag
        0x241,                // DID
        0x107,                // SDID
        0x101,                // data count 1
        0x108,                // user data word
        0x151,                // checksum: 0x241 + 0x107 + 0x101 + 0x108 = 0x551 -> 0x151
        kGuardWord,
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
    }
}

}  // namespace
}  // namespace kestrum::signal
