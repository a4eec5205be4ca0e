// Which pictures carry the keep-alive packet, and their message numbers.
#include "signal/keep_alive.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrum::signal {
namespace {

// pictureNumber counts pictures, not frames: an interlaced frame uses up two of them.
struct PictureCase {
    std::int32_t pictureNumber;
    bool sends;
    std::uint8_t messageNumber;  // when it sends
};

TEST(KeepAlivePicture, Table) {
    // A picture sends when its number is a multiple of 1000, and the message number is the low 8
    // bits of number / 1000: 257000 gives 257, which is 1.
    const PictureCase cases[] = {
        {0, true, 0},
        {999, false, 0},
        {1000, true, 1},
        {1001, false, 1},
        {3000, true, 3},
        {255000, true, 255},
        {256000, true, 0},  // the 8-bit number wraps
        {257000, true, 1},
    };
    for (const PictureCase& row : cases) {
        EXPECT_EQ(IsKeepAlivePicture(row.pictureNumber), row.sends) << row.pictureNumber;
        // Rows that do not send still hold a number, but it means nothing and is left unchecked.
        if (row.sends) {
            EXPECT_EQ(KeepAliveMessageNumber(row.pictureNumber), row.messageNumber) << row.pictureNumber;
        }
    }
}

struct FrameCase {
    const char* name;
    std::int64_t frameCounter;
    bool interlaced;
    int fieldCall;
    std::int32_t pictureNumber;
};

TEST(KeepAlivePictureNumber, Table) {
    // The expected number is the frame counter, or 2 * frame + call when interlaced, reduced
    // modulo 256000. That modulus is 1000 * 256, so the reduction changes neither the test for a
    // multiple of 1000 nor the 8-bit message number. Frame 128000 interlaced gives 256000, hence
    // 0; counter -1 gives 255999, because the remainder is brought back into range.
    const FrameCase cases[] = {
        {"progressive first frame", 0, false, 0, 0},
        {"progressive 1000", 1000, false, 0, 1000},
        {"progressive wraps with the message number", 256000, false, 0, 0},
        {"progressive 2^31", std::int64_t{1} << 31, false, 0, 2147483648LL % 256000},
        {"interlaced frame 0, first call", 0, true, 0, 0},
        {"interlaced frame 0, second call", 0, true, 1, 1},
        {"interlaced frame 500, first call", 500, true, 0, 1000},
        {"interlaced frame 1000, first call", 1000, true, 0, 2000},
        {"interlaced frame 1000, second call", 1000, true, 1, 2001},
        {"interlaced wraps", 128000, true, 0, 0},
        {"any non-zero call counts as second", 500, true, 7, 1001},
        {"never negative", -1, false, 0, 255999},
    };
    for (const FrameCase& row : cases) {
        EXPECT_EQ(KeepAlivePictureNumber(row.frameCounter, row.interlaced, row.fieldCall),
                  row.pictureNumber)
            << row.name;
    }
}

// Interlaced: frames 0, 500, 1000 carry messages 0, 1, 2 on the first call
// only; the second call of a frame never carries one.
TEST(KeepAlivePictureNumber, InterlacedCarriesEvery500FramesOnFirstCall) {
    for (std::int64_t frame = 0; frame <= 1000; ++frame) {
        const std::int32_t first = KeepAlivePictureNumber(frame, true, 0);
        const std::int32_t second = KeepAlivePictureNumber(frame, true, 1);
        // The second call has the odd number 2 * frame + 1, which can never be a multiple of 1000.
        EXPECT_FALSE(IsKeepAlivePicture(second)) << "frame " << frame;
        // 2 * frame is a multiple of 1000 exactly when frame is a multiple of 500.
        EXPECT_EQ(IsKeepAlivePicture(first), frame % 500 == 0) << "frame " << frame;
        if (frame % 500 == 0) {
            EXPECT_EQ(KeepAliveMessageNumber(first), frame / 500) << "frame " << frame;
        }
    }
}

// Past 2^31 frames, and far beyond, sending and message number are exactly
// those of a picture number counted without limit.
TEST(KeepAlivePictureNumber, MatchesUnlimitedCountBeyondTwoTo31) {
    // The first two windows lie across 2^31 and 2^40. The third crosses the wrap of the message
    // number: progressive picture 255999000 carries 255 and picture 256000000 carries 0.
    const std::int64_t windows[] = {(std::int64_t{1} << 31) - 3000, (std::int64_t{1} << 40) - 3000,
                                    std::int64_t{255999} * 1000 - 1500};
    for (const std::int64_t start : windows) {
        for (std::int64_t frame = start; frame < start + 6000; ++frame) {
            for (const bool interlaced : {false, true}) {
                // A progressive frame has one picture, so only call 0 is tried for it.
                for (int call = 0; call < (interlaced ? 2 : 1); ++call) {
                    // The reference count stays in 64 bits; even doubled, the largest window
                    // reaches only about 2^41.
                    const std::int64_t unlimited = interlaced ? 2 * frame + call : frame;
                    const std::int32_t reduced = KeepAlivePictureNumber(frame, interlaced, call);
                    ASSERT_EQ(IsKeepAlivePicture(reduced), unlimited % 1000 == 0) << "frame " << frame;
                    if (unlimited % 1000 == 0) {
                        ASSERT_EQ(KeepAliveMessageNumber(reduced),
                                  static_cast<std::uint8_t>((unlimited / 1000) & 0xFF))
                            << "frame " << frame;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrum::signal
