// The wipe picture, byte for byte, in both pixel formats.
#include "signal/wipe.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::signal {
namespace {

// Differs from every byte in kDepth8 and kDepth16, so a picture byte written into the guard area
// cannot pass for an untouched guard.
constexpr std::uint8_t kGuard = 0xA5;

// One pixel format under test: the builder and the bytes it must produce. Going through the
// function pointer lets a single test body run against both builders.
struct Depth {
    const char* name;
    PictureLayout (*build)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t);
    std::int32_t bytesPerPixel;
    std::array<std::uint8_t, 4> black;  // first bytesPerPixel bytes used
    std::array<std::uint8_t, 4> white;
};

// The levels as literals, not from video/levels.h: the oracle the table is held to.
const Depth kDepth8{"8bit", BuildWipe8, 2, {0x80, 0x10}, {0x80, 0xEB}};
// The byte that tells black from white sits at index 1 in both formats. The constant 0x80 comes
// first in an 8-bit pixel but last in a 16-bit one, so neither row can be derived from the other
// by widening.
const Depth kDepth16{"16bit", BuildWipe16, 4, {0x00, 0x10, 0x00, 0x80}, {0x00, 0xEB, 0x00, 0x80}};

// Test parameters name the depth, so test names stay readable and stable.
enum class PixelDepth { k8Bit, k16Bit };
const Depth& DepthOf(PixelDepth depth) { return depth == PixelDepth::k8Bit ? kDepth8 : kDepth16; }
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PixelDepth.
void PrintTo(PixelDepth depth, std::ostream* out) { *out << DepthOf(depth).name; }

// A picture area with guard bytes before and after, placed at an odd address
// so the builders are shown not to rely on alignment.
class PictureBuffer {
public:
    // Layout: 17 leading guard bytes, the picture, 16 trailing ones. A 48-byte picture takes 81
    // bytes of storage and occupies indexes 17 to 64.
    explicit PictureBuffer(std::size_t bytes) : storage_(bytes + 2 * kGuardBytes + 1, kGuard) {}
    std::uint8_t* picture() { return storage_.data() + kGuardBytes + 1; }
    const std::uint8_t* picture() const { return storage_.data() + kGuardBytes + 1; }
    // pictureBytes is the size the picture is expected to have, not the size the buffer was made
    // with. Bytes inside that range are not looked at; CheckPicture covers them.
    bool GuardsIntact(std::size_t pictureBytes) const {
        for (std::size_t i = 0; i < kGuardBytes + 1; ++i) {
            if (storage_[i] != kGuard) return false;
        }
        for (std::size_t i = kGuardBytes + 1 + pictureBytes; i < storage_.size(); ++i) {
            if (storage_[i] != kGuard) return false;
        }
        return true;
    }
    // With a picture size of 0 the second loop starts at the picture's first byte, so the two
    // loops together cover the whole storage.
    bool Untouched() const { return GuardsIntact(0); }

private:
    static constexpr std::size_t kGuardBytes = 16;
    std::vector<std::uint8_t> storage_;
};

// Every pixel of every line against the expected colour; returns the first
// mismatch as text, or "" when the picture is right.
std::string CheckPicture(const Depth& depth, const std::uint8_t* picture, std::int32_t width,
                         std::int32_t lines, std::int32_t blackPixels) {
    const auto pixelBytes = static_cast<std::size_t>(depth.bytesPerPixel);
    for (std::int32_t line = 0; line < lines; ++line) {
        for (std::int32_t x = 0; x < width; ++x) {
            const auto& expected = x < blackPixels ? depth.black : depth.white;
            // Lines are taken to follow each other without padding, so the pitch must equal width
            // * pixelBytes. The factors are widened before multiplying to keep the offset out of
            // 32-bit arithmetic.
            const std::uint8_t* pixel =
                picture + (static_cast<std::size_t>(line) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) * pixelBytes;
            // Stops at pixelBytes because the 8-bit rows fill only two of the four array elements;
            // the rest are zeros that belong to no pixel.
            for (std::size_t b = 0; b < pixelBytes; ++b) {
                if (pixel[b] != expected[b]) {
                    return "line " + std::to_string(line) + " pixel " + std::to_string(x) +
                           " byte " + std::to_string(b);
                }
            }
        }
    }
    return "";
}

// blackPixels is the position limited to 0..8: -5 gives 0 and 18 gives 8.
struct PositionCase {
    const char* name;
    std::int32_t position;
    std::int32_t blackPixels;  // for width 8
};
// Without this, GoogleTest would print the struct as raw bytes, including the name pointer, which
// can change from run to run.
void PrintTo(const PositionCase& row, std::ostream* out) { *out << row.name; }

constexpr std::int32_t kWidth = 8;
constexpr std::int32_t kLines = 3;
const PositionCase kPositions[] = {
    {"BelowZeroAllWhite", -5, 0},
    {"ZeroAllWhite", 0, 0},
    {"OneOnlyPixel0Black", 1, 1},
    {"MidLine", 4, 4},
    {"WidthMinus1", kWidth - 1, kWidth - 1},
    {"WidthAllBlack", kWidth, kWidth},
    {"BeyondWidthAllBlack", kWidth + 10, kWidth},
};

class WipePositionBytes
    : public ::testing::TestWithParam<std::tuple<PixelDepth, PositionCase>> {};

TEST_P(WipePositionBytes, EveryLineIsBlackThenWhite) {
    const Depth& depth = DepthOf(std::get<0>(GetParam()));
    const PositionCase& row = std::get<1>(GetParam());
    // 8 * 3 pixels make 48 bytes at 8 bits and 96 at 16 bits.
    const std::size_t size = static_cast<std::size_t>(kWidth * kLines * depth.bytesPerPixel);
    PictureBuffer buffer(size);
    const PictureLayout layout = depth.build(buffer.picture(), kWidth, kLines, row.position);
    EXPECT_EQ(layout.pitchBytes, kWidth * depth.bytesPerPixel);
    EXPECT_EQ(layout.sizeBytes, static_cast<std::int32_t>(size));
    EXPECT_EQ(CheckPicture(depth, buffer.picture(), kWidth, kLines, row.blackPixels), "");
    EXPECT_TRUE(buffer.GuardsIntact(size));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, WipePositionBytes,
    ::testing::Combine(::testing::Values(PixelDepth::k8Bit, PixelDepth::k16Bit),
                       ::testing::ValuesIn(kPositions)),
    [](const auto& testInfo) {
        // Gives names such as 8bit_MidLine. GoogleTest accepts only letters, digits and
        // underscores here and needs each name to be unique within the suite, so new rows in
        // kPositions must keep to that.
        return std::string(DepthOf(std::get<0>(testInfo.param)).name) + "_" +
               std::get<1>(testInfo.param).name;
    });

class WipeDepth : public ::testing::TestWithParam<PixelDepth> {};

// The line is filled in doubling block copies; odd and large run lengths
// must still come out exact.
TEST_P(WipeDepth, RunsOfEveryLengthAreExact) {
    const Depth& depth = DepthOf(GetParam());
    for (const std::int32_t width : {1, 2, 3, 7, 720, 1920}) {
        // The positions surround powers of two and the ends and middle of the 720 and 1920 lines.
        // Many lie beyond the narrow widths, which makes those lines entirely black.
        for (const std::int32_t position : {0, 1, 2, 3, 5, 359, 360, 719, 1023, 1024, 1919, 1920}) {
            const std::size_t size = static_cast<std::size_t>(width * 2 * depth.bytesPerPixel);
            PictureBuffer buffer(size);
            depth.build(buffer.picture(), width, 2, position);
            // Limits the edge to the line: width 7 with position 359 expects 7 black pixels and no
            // white, while width 720 expects 359 black and 361 white.
            const std::int32_t black = position < width ? position : width;
            EXPECT_EQ(CheckPicture(depth, buffer.picture(), width, 2, black), "")
                << "width " << width << " position " << position;
            EXPECT_TRUE(buffer.GuardsIntact(size)) << "width " << width << " position " << position;
        }
    }
}

TEST_P(WipeDepth, OneLineSizeEqualsPitchAndNothingBeyondIsTouched) {
    const Depth& depth = DepthOf(GetParam());
    const std::size_t pitch = static_cast<std::size_t>(1920 * depth.bytesPerPixel);
    PictureBuffer buffer(pitch);
    const PictureLayout layout = depth.build(buffer.picture(), 1920, 1, 700);
    EXPECT_EQ(layout.sizeBytes, layout.pitchBytes);
    EXPECT_EQ(static_cast<std::size_t>(layout.pitchBytes), pitch);
    EXPECT_EQ(CheckPicture(depth, buffer.picture(), 1920, 1, 700), "");
    EXPECT_TRUE(buffer.GuardsIntact(pitch));
}

// pitchPerPixel is 1 where the pitch is still reported although nothing is written, and 0 where
// the pitch is reported as 0 too.
struct EmptyCase {
    const char* name;
    std::int32_t width;
    std::int32_t lines;
    std::int32_t pitchPerPixel;  // expected pitch = width * this * bytesPerPixel
};

// Degenerate sizes write nothing at all.
TEST_P(WipeDepth, DegenerateSizesWriteNothing) {
    const Depth& depth = DepthOf(GetParam());
    // With no lines, width 8 still yields a pitch of 16 or 32 bytes. In the size row the pitch
    // alone would fit, 2^21 bytes at 8 bits, but 2^12 such lines make 2^33 bytes, and then both
    // results are expected to be 0.
    const EmptyCase cases[] = {
        {"width 0", 0, 540, 0},
        {"negative width", -4, 540, 0},
        {"lines 0", 8, 0, 1},
        {"negative lines", 8, -3, 1},
        {"size beyond int32", 1 << 20, 1 << 12, 0},
        {"pitch beyond int32", 0x7FFFFFFF, 1, 0},
    };
    for (const EmptyCase& row : cases) {
        PictureBuffer buffer(0);
        const PictureLayout layout = depth.build(buffer.picture(), row.width, row.lines, 3);
        // The order of the factors matters: 0x7FFFFFFF is multiplied by 0 before bytesPerPixel, so
        // the expected value itself does not overflow.
        EXPECT_EQ(layout.pitchBytes, row.width * row.pitchPerPixel * depth.bytesPerPixel) << row.name;
        EXPECT_EQ(layout.sizeBytes, 0) << row.name;
        EXPECT_TRUE(buffer.Untouched()) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, WipeDepth, ::testing::Values(PixelDepth::k8Bit, PixelDepth::k16Bit),
                         [](const auto& testInfo) { return std::string(DepthOf(testInfo.param).name); });

TEST(WipeLayout, FullHdFieldPitchAndSize) {
    // Sized for the larger format, four bytes a pixel, and used for both calls. Only the returned
    // layouts are compared: 1920 * 2 = 3840 and 1920 * 4 = 7680 bytes a line, each times 540
    // lines.
    std::vector<std::uint8_t> picture(1920 * 540 * 4);
    const PictureLayout layout8 = BuildWipe8(picture.data(), 1920, 540, 0);
    EXPECT_EQ(layout8.pitchBytes, 3840);
    EXPECT_EQ(layout8.sizeBytes, 2073600);
    const PictureLayout layout16 = BuildWipe16(picture.data(), 1920, 540, 0);
    EXPECT_EQ(layout16.pitchBytes, 7680);
    EXPECT_EQ(layout16.sizeBytes, 4147200);
}

}  // namespace
}  // namespace kestrum::signal
