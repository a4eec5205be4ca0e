// What a playout derives from the output's records.
#include "playout/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrum::playout {
namespace {

// The frame rate is the same in each case, so the geometry cases differ only in size, markers and
// field order.
VideoFormat Format(std::int32_t width, std::int32_t height, double markerA, double markerB, std::int32_t fieldOrder = 0) {
    VideoFormat format{};
    format.width = width;
    format.height = height;
    format.frameRate = 25.0;
    format.progressiveMarkerA = markerA;
    format.progressiveMarkerB = markerB;
    format.fieldOrder = fieldOrder;
    return format;
}

// The expected lines are those of one field when the picture is interlaced, while hd is judged by
// the full height.
struct GeometryCase {
    const char* label;
    VideoFormat format;
    bool progressive;
    bool firstFieldFlag;
    std::int32_t lines;
    bool hd;
};

// A marker of 0.001 is already too large for progressive, negative ones pass, and NaN falls to
// interlaced because it compares as less than nothing. Interlaced heights are halved with the odd
// line dropped: 525 / 2 gives 262. A 1080-line picture stays HD although its field has only 540
// lines, since the limit of 600 applies before halving.
TEST(PictureGeometry, FollowsTheMarkersHeightAndFieldOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GeometryCase cases[] = {
        {"markers 0.0/0.0 are progressive", Format(1920, 1080, 0.0, 0.0), true, true, 1080, true},
        {"0.0/0.001 is interlaced (strictly below)", Format(1920, 1080, 0.0, 0.001), false, false, 540, true},
        {"-1.0/0.0 is progressive", Format(1280, 720, -1.0, 0.0), true, true, 720, true},
        {"NaN marker is interlaced", Format(1920, 1080, nan, 0.0), false, false, 540, true},
        {"field order flag set", Format(1920, 1080, 0.5, 0.5, 1), false, true, 540, true},
        {"progressive ignores the field order", Format(1280, 720, 0.0, 0.0, 0), true, true, 720, true},
        {"525 lines interlaced gives 262", Format(720, 525, 0.5, 0.5), false, false, 262, false},
        {"600 lines are not HD", Format(800, 600, 0.0, 0.0), true, true, 600, false},
        {"601 lines are HD", Format(800, 601, 0.0, 0.0), true, true, 601, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PictureGeometry geometry = DerivePictureGeometry(c.format);
        EXPECT_EQ(geometry.progressive, c.progressive);
        EXPECT_EQ(geometry.firstFieldFlag, c.firstFieldFlag);
        EXPECT_EQ(geometry.lines, c.lines);
        EXPECT_EQ(geometry.hd, c.hd);
        EXPECT_EQ(geometry.width, c.format.width);
    }
}

// Interlaced pictures need a width of at least 2, progressive ones only 1. The rate must be both
// positive and finite: a test for "above zero" alone would let infinity in, and one that refuses
// "zero or less" would let NaN in.
TEST(PictureGeometry, RefusesPicturesTheWipeCannotBeDrawnOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        PictureGeometry geometry;
        double frameRate;
        bool usable;
    } const cases[] = {
        {"1080p25", {true, true, 1920, 1080, true}, 25.0, true},
        {"progressive width 1", {true, true, 1, 1, false}, 25.0, true},
        {"progressive width 0", {true, true, 0, 1080, true}, 25.0, false},
        {"interlaced width 1", {false, true, 1, 540, true}, 25.0, false},
        {"interlaced width 2", {false, true, 2, 540, true}, 25.0, true},
        {"no lines", {true, true, 1920, 0, false}, 25.0, false},
        {"negative lines", {true, true, 1920, -4, false}, 25.0, false},
        {"zero frame rate", {true, true, 1920, 1080, true}, 0.0, false},
        {"negative frame rate", {true, true, 1920, 1080, true}, -25.0, false},
        {"NaN frame rate", {true, true, 1920, 1080, true}, nan, false},
        {"infinite frame rate", {true, true, 1920, 1080, true}, inf, false},
        {"16-bit picture beyond 32-bit sizes", {true, true, 65536, 8192, true}, 25.0, false},
        {"2160p 16-bit fits", {true, true, 3840, 2160, true}, 60.0, true},
        {"largest sizes do not wrap into usable", {true, true, 0x7FFFFFFF, 0x7FFFFFFF, true}, 25.0, false},
    };
    // The size cases guard the arithmetic. 65536 x 8192 is 2^29 pixels, which at eight bytes each
    // makes 2^32, one more than 32 bits can hold. 0x7FFFFFFF squared leaves just 1 in 32-bit
    // arithmetic, so a product taken that narrow would look like a tiny, usable picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PictureUsable(c.geometry, c.frameRate), c.usable);
    }
}

// The size is width x lines x 4 bytes, with lines already those of one field when interlaced. The
// 2 x 1 picture would need only 8 bytes, so the minimum takes over.
TEST(PictureGeometry, BufferAlwaysHoldsTheKeepAliveLine) {
    EXPECT_EQ(PictureBufferBytes({true, true, 1920, 1080, true}), 1920u * 1080u * 4u);
    EXPECT_EQ(PictureBufferBytes({false, true, 720, 288, false}), 720u * 288u * 4u);
    EXPECT_EQ(PictureBufferBytes({true, true, 2, 1, false}), kMinLineBufferBytes);
}

// Results count from zero, so a field of 17 lines ends at 16 and one of 16 lines at 15. With 20/12
// the second field gives 11 when interlaced but is ignored when progressive, leaving 16. A count
// of zero or less that matters gives -1, and the smallest integers check that subtracting one does
// not overflow first.
TEST(VbiLine, IsTheSmallestOf16AndEachFieldsLastLine) {
    struct Case {
        std::int32_t field1;
        std::int32_t field2;
        bool progressive;
        std::int32_t line;
    } const cases[] = {
        {20, 20, false, 16}, {17, 20, false, 16}, {16, 20, false, 15}, {10, 20, false, 9},
        {20, 12, false, 11}, {20, 12, true, 16},  {0, 20, false, -1},  {0, 20, true, -1},
        {20, 0, false, -1},  {-5, 20, true, -1},  {1, 1, false, 0},
        {std::numeric_limits<std::int32_t>::min(), 20, true, -1},
        {20, std::numeric_limits<std::int32_t>::min(), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field1 << "/" << c.field2 << (c.progressive ? "p" : "i"));
        EXPECT_EQ(ChooseVbiLine(c.field1, c.field2, c.progressive), c.line);
    }
}

// The limit is in pixels of four bytes: 128 bytes hold 32, and a full 1920 x 1080 buffer holds
// 2073600. A negative width becomes 0.
TEST(VbiLine, WidthIsClampedToTheBuffer) {
    EXPECT_EQ(ClampVbiWidth(1920, 1920u * 540u * 4u), 1920);
    EXPECT_EQ(ClampVbiWidth(-3, 1000), 0);
    EXPECT_EQ(ClampVbiWidth(100000, 128), 32);
    EXPECT_EQ(ClampVbiWidth(std::numeric_limits<std::int32_t>::max(), 1920u * 1080u * 4u), 1920 * 1080);
}

// The delay is (index + 1) x 50 ms. At 50 fps, index 2 means 150 ms or 7.5 frames and gives 7,
// where rounding halves up or to even would give 8; index 4 means 12.5 and gives 12. At 59.94 fps
// 14.985 still rounds up to 15. At 25 fps, index 0 is 1.25 frames, so the minimum of 3 applies, as
// it does for zero, negative and NaN rates. Infinity saturates instead of overflowing the
// conversion.
TEST(DelayFrames, RoundsExactHalvesDownAndNeverGoesBelowThree) {
    struct Case {
        double frameRate;
        std::int32_t delayIndex;  // 0 = "50ms" ... 4 = "250ms"
        std::int32_t frames;
    } const cases[] = {
        {25.0, 0, 3},  {25.0, 4, 6},  {50.0, 1, 5},   {50.0, 2, 7},   {50.0, 4, 12},
        {30000.0 / 1001.0, 4, 7},     {60000.0 / 1001.0, 4, 15},    {60.0, 1, 6},
        {0.0, 4, 3},   {-50.0, 4, 3}, {std::numeric_limits<double>::quiet_NaN(), 1, 3},
        {std::numeric_limits<double>::infinity(), 1, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frameRate << " fps, index " << c.delayIndex);
        EXPECT_EQ(DelayFrames(c.frameRate, c.delayIndex), c.frames);
    }
}

// 32 channels or more give the full mask. They need their own path, because shifting a 32-bit
// value by 32 is undefined in C++; 31 is the last count below that limit.
TEST(ChannelMask, SetsOneBitPerChannel) {
    struct Case {
        std::int32_t channels;
        std::uint32_t mask;
    } const cases[] = {{0, 0u}, {-2, 0u}, {1, 0x1u}, {2, 0x3u}, {8, 0xFFu}, {16, 0xFFFFu},
                       {31, 0x7FFFFFFFu}, {32, 0xFFFFFFFFu}, {64, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        EXPECT_EQ(ChannelMask(c.channels), c.mask);
    }
}

// The log takes the dialog's texts (output names, the library's reasons) as
// UTF-8.
TEST(Utf8Text, EncodesEveryPlaneAndReplacesLoneSurrogates) {
    struct Case {
        std::u16string text;
        std::string utf8;
    } const cases[] = {
        {u"", ""},
        {u"Card 2", "Card 2"},
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},       // two bytes
        {u"\u20AC", "\xE2\x82\xAC"},                    // three
        {u"\U0001F3AC", "\xF0\x9F\x8E\xAC"},           // a surrogate pair: four
        {{u'a', char16_t{0xD800}, u'b'}, "a\xEF\xBF\xBD" "b"},  // a high surrogate alone
        {{char16_t{0xDC00}}, "\xEF\xBF\xBD"},                   // a low one alone
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8Text(c.text), c.utf8);
}

}  // namespace
}  // namespace kestrum::playout
