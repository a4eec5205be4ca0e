// Wipe positions as functions of the 64-bit frame counter.
#include "signal/wipe_position.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrum::signal {
namespace {

constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;

struct ProgressiveCase {
    std::int64_t frameCounter;
    std::int32_t width;
    std::int32_t position;
};

TEST(WipePositionProgressive, Table) {
    const ProgressiveCase cases[] = {
        {0, 1920, 0},
        {1, 1920, 1},
        {1919, 1920, 1919},       // last pixel
        {1920, 1920, 0},          // starts again
        {kTwoTo31, 1920, 128},    // past the int32 range
        {kTwoTo31 + 1, 1920, 129},
        {(std::int64_t{5} << 32) + 7, 1920, 1287},
        {12345, 1, 0},
        {12345, 0, 0},            // no line: defined, not a division by zero
        {12345, -8, 0},
        {-1, 1920, 1919},         // never outside the line
    };
    for (const ProgressiveCase& row : cases) {
        EXPECT_EQ(WipePositionProgressive(row.frameCounter, row.width), row.position)
            << "counter " << row.frameCounter << " width " << row.width;
    }
}

struct InterlacedCase {
    std::int64_t frameCounter;
    std::int32_t width;
    std::int32_t first;
};

TEST(WipePositionsInterlaced, Table) {
    const InterlacedCase cases[] = {
        {0, 720, 0},
        {1, 720, 2},
        {359, 720, 718},          // last pair: 718, 719
        {360, 720, 0},            // starts again
        {kTwoTo31, 720, 256},     // past the int32 range
        {std::int64_t{1} << 40, 720, 32},
        {3, 721, 6},              // odd width: half = 360
        {5, 1, 0},                // half 0
        {5, 0, 0},
        {5, -6, 0},
    };
    for (const InterlacedCase& row : cases) {
        const FieldPositions positions = WipePositionsInterlaced(row.frameCounter, row.width);
        EXPECT_EQ(positions.first, row.first) << "counter " << row.frameCounter << " width " << row.width;
        EXPECT_EQ(positions.second, row.first + 1) << "counter " << row.frameCounter;
    }
}

// Across 2^31 the edge keeps moving one pixel a frame (two a frame when
// interlaced), as if the counter had never been limited.
TEST(WipePosition, MovesOnSteadilyAcrossTwoTo31) {
    for (std::int64_t counter = kTwoTo31 - 3000; counter < kTwoTo31 + 3000; ++counter) {
        const std::int32_t now = WipePositionProgressive(counter, 1920);
        const std::int32_t next = WipePositionProgressive(counter + 1, 1920);
        ASSERT_EQ(next, (now + 1) % 1920) << "counter " << counter;
        const std::int32_t fieldNow = WipePositionsInterlaced(counter, 720).first;
        const std::int32_t fieldNext = WipePositionsInterlaced(counter + 1, 720).first;
        ASSERT_EQ(fieldNext, (fieldNow + 2) % 720) << "counter " << counter;
    }
}

}  // namespace
}  // namespace kestrum::signal
