// What the reference files rest on: the CRC-32 written on every line, and
// the UTC clock a test can put in place of the system's.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "crc32.h"
#include "platform/kernel/clock.h"

namespace kestrum::testing {
namespace {

TEST(Crc32, CheckValuesOfTheZlibCrc) {
    struct Case {
        const char* text;
        std::uint32_t crc;
    } const cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},  // the catalogue check value of CRC-32/ISO-HDLC
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32(c.text, std::strlen(c.text)), c.crc);
    }
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    // Every byte value goes through the table: all 256 in a row, and a run
    // of high bytes that a sign-extending lookup would get wrong.
    std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(Crc32(bytes, sizeof bytes), 0x29058C73u);
    const std::uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Crc32(ones, sizeof ones), 0xFFFFFFFFu);
}

TEST(Crc32, ContinuesAcrossPieces) {
    const std::string text = "123456789";
    for (std::size_t split = 0; split <= text.size(); ++split) {
        SCOPED_TRACE(split);
        const std::uint32_t head = Crc32(text.data(), split);
        EXPECT_EQ(Crc32(text.data() + split, text.size() - split, head), 0xCBF43926u);
    }
}

std::uint64_t FixedTicks() { return 0x0123456789ABCDEFull; }

TEST(UtcClockForTesting, ReplacesBothReadingsUntilCleared) {
    SetUtcClockForTesting(&FixedTicks);
    EXPECT_EQ(PreciseUtcTicks(), 0x0123456789ABCDEFull);
    FILETIME time{};
    GetSystemTimePreciseAsFileTime(&time);
    EXPECT_EQ(time.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(time.dwLowDateTime, 0x89ABCDEFu);

    SetUtcClockForTesting(nullptr);
    const auto nowSeconds = static_cast<std::uint64_t>(std::time(nullptr));
    const std::uint64_t ticks = PreciseUtcTicks();
    EXPECT_GE(ticks, nowSeconds * 10'000'000ull + kUnixEpochTicks) << "the system clock is back";
    EXPECT_LT(ticks, (nowSeconds + 5) * 10'000'000ull + kUnixEpochTicks);
}

}  // namespace
}  // namespace kestrum::testing
