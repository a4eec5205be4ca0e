// Audio slices: cadence, offsets, continuity and the buffer bound.
#include "signal/audio_slice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kestrum::signal {
namespace {

// 48000 / kNtsc is 1601.6 samples a frame, so slice lengths have to alternate, and five frames
// make 8008 whole samples.
constexpr double kNtsc = 30000.0 / 1001.0;
// One past the largest int32, so a frame number cut to 32 bits anywhere on the way would show in
// the rows that use it.
constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;

// offsetFrames is where the slice starts, already reduced modulo the sample rate, so it stays
// below one second however large the frame number is.
struct SliceCase {
    std::int64_t frame;
    std::uint64_t offsetFrames;
    std::int32_t sampleFrames;
};

// 25 slices of 1920 fill 48000 exactly, so within this loop the offset is plain frame * 1920 with
// no wrap.
TEST(ComputeAudioSlice, FortyEightKiloHertzAt25) {
    const double samplesPerFrame = 48000.0 / 25.0;
    for (std::int64_t frame = 0; frame < 25; ++frame) {
        const AudioSlice slice = ComputeAudioSlice(frame, samplesPerFrame, 48000);
        EXPECT_EQ(slice.sampleFrames, 1920) << "frame " << frame;
        EXPECT_EQ(slice.offsetFrames, static_cast<std::uint64_t>(frame) * 1920u) << "frame " << frame;
    }
    // Frame 24 starts at 24 * 1920 = 46080 and ends exactly on the second, which is why frame 25
    // falls back to 0.
    const SliceCase wraps[] = {
        {25, 0, 1920},                      // one second on: offset back to 0
        {24, 46080, 1920},
        {kTwoTo31, 1920u * 23u, 1920},      // 2^31 mod 25 = 23
        {kTwoTo31 + 2, 0, 1920},
    };
    for (const SliceCase& row : wraps) {
        const AudioSlice slice = ComputeAudioSlice(row.frame, samplesPerFrame, 48000);
        EXPECT_EQ(slice.offsetFrames, row.offsetFrames) << "frame " << row.frame;
        EXPECT_EQ(slice.sampleFrames, row.sampleFrames) << "frame " << row.frame;
    }
}

TEST(ComputeAudioSlice, FortyEightKiloHertzAtNtscCadence) {
    // Each offset is frame * 1601.6 rounded to nearest, and each length is the distance to the
    // next rounded offset: 1601.6 -> 1602 and 3203.2 -> 3203, so frame 1 gets 1601. Rounding the
    // length on its own would give 1602 every time and drift away from the stream.
    const SliceCase cases[] = {
        {0, 0, 1602},
        {1, 1602, 1601},
        {2, 3203, 1602},
        {3, 4805, 1601},
        {4, 6406, 1602},
        {5, 8008, 1602},  // the cadence starts again
    };
    for (const SliceCase& row : cases) {
        const AudioSlice slice = ComputeAudioSlice(row.frame, 48000.0 / kNtsc, 48000);
        EXPECT_EQ(slice.offsetFrames, row.offsetFrames) << "frame " << row.frame;
        EXPECT_EQ(slice.sampleFrames, row.sampleFrames) << "frame " << row.frame;
    }
}

// Consecutive slices join in the endless stream: each starts where the one
// before ended (modulo the rate, where the offset falls back a second), also
// past 2^31 frames; and the 1602/1601 cadence still holds there.
TEST(ComputeAudioSlice, SlicesJoinWithoutGapOrOverlap) {
    struct Format {
        std::int32_t sampleRate;
        double frameRate;
    };
    const Format formats[] = {{48000, 25.0}, {48000, kNtsc}, {44100, 50.0}, {44100, 60000.0 / 1001.0}};
    // The middle window has 500 frames on each side of 2^31. The last one tests that the product
    // of frame and samples per frame is still precise enough at 2^36.
    const std::int64_t windows[] = {0, kTwoTo31 - 500, std::int64_t{1} << 36};
    for (const Format& format : formats) {
        const double samplesPerFrame = format.sampleRate / format.frameRate;
        const auto rate = static_cast<std::uint64_t>(format.sampleRate);
        for (const std::int64_t first : windows) {
            for (std::int64_t frame = first; frame < first + 1000; ++frame) {
                const AudioSlice slice = ComputeAudioSlice(frame, samplesPerFrame, format.sampleRate);
                const AudioSlice next = ComputeAudioSlice(frame + 1, samplesPerFrame, format.sampleRate);
                // The sum is reduced because the next offset may have fallen back a second: at 25
                // fps frame 24 gives 46080 + 1920 = 48000, which must match offset 0.
                ASSERT_EQ((slice.offsetFrames + static_cast<std::uint64_t>(slice.sampleFrames)) % rate,
                          next.offsetFrames)
                    << format.sampleRate << " Hz at " << format.frameRate << ", frame " << frame;
                ASSERT_TRUE(SliceFitsBuffer(slice, format.sampleRate)) << "frame " << frame;
            }
        }
    }
    const std::int64_t fiveAligned = kTwoTo31 + 2;  // a multiple of 5
    // The pattern can be written down only from a multiple of 5, where the product is a whole
    // number of samples and the rounding starts afresh.
    const std::int32_t cadence[] = {1602, 1601, 1602, 1601, 1602};
    for (std::int64_t k = 0; k < 5; ++k) {
        EXPECT_EQ(ComputeAudioSlice(fiveAligned + k, 48000.0 / kNtsc, 48000).sampleFrames, cadence[k]);
    }
}

// A product that is NaN, negative or too large has no defined conversion to an integer, so such
// input has to be caught before the cast. The result is then an empty slice.
TEST(ComputeAudioSlice, UndefinedProductsGiveDefinedSlices) {
    const AudioSlice nan = ComputeAudioSlice(10, std::numeric_limits<double>::quiet_NaN(), 48000);
    EXPECT_EQ(nan.offsetFrames, 0u);
    EXPECT_EQ(nan.sampleFrames, 0);
    const AudioSlice negative = ComputeAudioSlice(-10, 1920.0, 48000);
    EXPECT_EQ(negative.offsetFrames, 0u);
    EXPECT_EQ(negative.sampleFrames, 0);
    // About 9.2e28 samples, far beyond 64 bits. Only the bound on the offset is required here, not
    // a particular value.
    const AudioSlice huge = ComputeAudioSlice(std::numeric_limits<std::int64_t>::max(), 1e10, 48000);
    EXPECT_EQ(huge.sampleFrames, 0);
    EXPECT_LT(huge.offsetFrames, 48000u);
    // A rate of 0 would otherwise be the divisor when the offset is reduced.
    const AudioSlice noRate = ComputeAudioSlice(3, 1920.0, 0);
    EXPECT_EQ(noRate.offsetFrames, 0u);
}

struct FitCase {
    const char* name;
    std::uint64_t offsetFrames;
    std::int32_t sampleFrames;
    std::int32_t sampleRate;
    bool fits;
};

TEST(SliceFitsBuffer, Table) {
    // The buffer holds two seconds, 2 * rate sample frames. At 48000 Hz that is 96000: 47999 +
    // 48001 just fits and 47999 + 48002 does not. In the huge offset row, offset plus count wraps
    // to 0 in 64 bits, so a check on the bare sum would wrongly accept it.
    const FitCase cases[] = {
        {"first slice", 0, 1920, 48000, true},
        {"ends at buffer end", 47999, 48001, 48000, true},
        {"one past buffer end", 47999, 48002, 48000, false},
        {"1 fps, whole second from the last offset", 47999, 48000, 48000, true},
        {"0.5 fps: two seconds from a late offset", 100, 96000, 48000, false},
        {"empty slice", 47999, 0, 48000, true},
        {"negative count", 0, -1, 48000, false},
        {"no rate", 0, 0, 0, false},
        {"huge offset", std::numeric_limits<std::uint64_t>::max(), 1, 48000, false},
    };
    for (const FitCase& row : cases) {
        EXPECT_EQ(SliceFitsBuffer({row.offsetFrames, row.sampleFrames}, row.sampleRate), row.fits) << row.name;
    }
}

}  // namespace
}  // namespace kestrum::signal
