// The menu icons are read by every desktop's image loader; here an
// independent decoder (Qt's) must read back exactly the pixels drawn.
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "packaging/linux/png_encoder.h"
#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

// Encodes pixels as PNG, decodes the bytes with Qt and compares the two pixel by pixel. Pixels are
// packed as 0xAARRGGBB, row after row from the top. Bytes that Qt cannot read leave a null image,
// which ExpectSamePixels rejects before it looks at sizes or pixels. Sizes that do not fit the
// pixels must give no bytes at all.
QImage Decode(const std::vector<std::uint8_t>& png) {
    QImage image;
    image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
    return image;
}

void ExpectSamePixels(const QImage& decoded, int width, int height, std::span<const std::uint32_t> argb) {
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.width(), width);
    ASSERT_EQ(decoded.height(), height);
    // This format is not premultiplied, so a clear pixel such as 0x00708090 keeps its colour and
    // can be compared exactly.
    const QImage rgba = decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // In the 3 by 2 image, x 1 and y 1 give index 1 * 3 + 1 = 4, the pixel 0xFFFFFFFF.
            ASSERT_EQ(rgba.pixel(x, y), argb[static_cast<std::size_t>(y * width + x)]) << "at " << x << "," << y;
        }
    }
}

TEST(PngEncoder, EveryImageOfTheProgramIconReadsBackPixelForPixel) {
    int images = 0;
    for (const IconResource& icon : KestrumIcons()) {
        if (icon.id != IDR_MAINFRAME) continue;
        for (const IconImage& image : icon.images) {
            SCOPED_TRACE(image.size);
            ExpectSamePixels(Decode(EncodePngRgba(image.size, image.size, image.pixels)), image.size, image.size, image.pixels);
            ++images;
        }
    }
    // Without this count the test would pass when no icon matched the id and nothing was compared.
    EXPECT_GE(images, 4);
}

// Non-square, translucent, every channel distinct: a swapped channel, a
// transposed row or a lost alpha shows.
TEST(PngEncoder, ChannelsRowsAndAlphaKeepTheirPlace) {
    const std::vector<std::uint32_t> pixels = {
        0xFF102030, 0x80405060, 0x00708090,
        0x01A0B0C0, 0xFFFFFFFF, 0xFE000001,
    };
    ExpectSamePixels(Decode(EncodePngRgba(3, 2, pixels)), 3, 2, pixels);
}

TEST(PngEncoder, SizesThatDoNotMatchThePixelsGiveNoFile) {
    const std::vector<std::uint32_t> four(4, 0xFF000000);
    struct Case { const char* what; int width; int height; std::size_t pixels; };
    // The last column is how many of the four pixels are handed over. The product of -2 and -2 is
    // 4 and matches that count, so only the sign can give it away; 3 by 2 needs 6 pixels and 1 by
    // 2 only 2.
    const Case cases[] = {
        {"empty", 0, 0, 0},
        {"negative width", -2, -2, 4},
        {"too few pixels", 3, 2, 4},
        {"too many pixels", 1, 2, 4},
        {"beyond the size limit", 1 << 20, 1 << 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(EncodePngRgba(c.width, c.height, std::span(four).first(c.pixels)).empty());
    }
}

}  // namespace
