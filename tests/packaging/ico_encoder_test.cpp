// The Windows build's icon file, read back by an independent decoder (Qt's
// ico reader): every image, bitmap or PNG, must give exactly the pixels drawn.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "packaging/linux/ico_encoder.h"
#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

std::vector<QImage> DecodeAll(const std::vector<std::uint8_t>& ico) {
    QByteArray bytes(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) break;
        images.push_back(reader.read());
    }
    return images;
}

// Qt hands translucent pixels over premultiplied, which can round a colour
// channel by one; opaque pixels must match exactly, clear ones in alpha.
bool SamePixel(std::uint32_t decoded, std::uint32_t drawn) {
    const std::uint32_t alpha = drawn >> 24;
    if (alpha == 0xFF) return decoded == drawn;
    if ((decoded >> 24) != alpha) return false;
    if (alpha == 0) return true;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((decoded >> shift) & 0xFF);
        const int b = static_cast<int>((drawn >> shift) & 0xFF);
        if (a - b > 1 || b - a > 1) return false;
    }
    return true;
}

void ExpectSamePixels(const QImage& decoded, const IcoImage& drawn) {
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.width(), drawn.size);
    ASSERT_EQ(decoded.height(), drawn.size);
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < drawn.size; ++y) {
        for (int x = 0; x < drawn.size; ++x) {
            const std::uint32_t want = drawn.pixels[static_cast<std::size_t>(y * drawn.size + x)];
            ASSERT_TRUE(SamePixel(argb.pixel(x, y), want))
                << std::hex << argb.pixel(x, y) << " instead of " << want << " at " << std::dec << x << "," << y;
        }
    }
}

// All of the program icon's sizes, the 256-pixel PNG entry among them, in
// the order given.
TEST(IcoEncoder, EveryImageOfTheProgramIconReadsBackPixelForPixel) {
    std::vector<IcoImage> drawn;
    for (const IconResource& icon : KestrumIcons()) {
        if (icon.id != IDR_MAINFRAME) continue;
        for (const IconImage& image : icon.images) drawn.push_back({image.size, image.pixels});
    }
    ASSERT_GE(drawn.size(), 4U);
    ASSERT_EQ(drawn.back().size, 256);
    const std::vector<QImage> decoded = DecodeAll(EncodeIco(drawn));
    ASSERT_EQ(decoded.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(drawn[i].size);
        ExpectSamePixels(decoded[i], drawn[i]);
    }
}

// Every channel distinct, translucent and clear pixels, an odd side: a
// swapped channel, an unflipped row or a lost alpha shows.
TEST(IcoEncoder, ChannelsRowsAndAlphaKeepTheirPlace) {
    const std::vector<std::uint32_t> pixels = {
        0xFF102030, 0x80405060, 0x00000000,
        0x40A0B0C0, 0xFFFFFFFF, 0xFE000001,
        0xFF0000FF, 0xFF00FF00, 0xFFFF0000,
    };
    const IcoImage image{3, pixels};
    const std::vector<QImage> decoded = DecodeAll(EncodeIco(std::span(&image, 1)));
    ASSERT_EQ(decoded.size(), 1U);
    ExpectSamePixels(decoded[0], image);
}

TEST(IcoEncoder, ImagesThatCannotBeStoredGiveNoFile) {
    const std::vector<std::uint32_t> four(4, 0xFF000000);
    const std::vector<std::uint32_t> big(257 * 257, 0xFF000000);
    struct Case { const char* what; std::vector<IcoImage> images; };
    const Case cases[] = {
        {"no image", {}},
        {"empty image", {{0, {}}}},
        {"negative size", {{-2, four}}},
        {"too few pixels", {{2, std::span(four).first(3)}}},
        {"too many pixels", {{1, four}}},
        {"beyond 256 pixels", {{257, big}}},
        {"one bad image among good ones", {{2, four}, {3, four}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(EncodeIco(c.images).empty());
    }
}

}  // namespace
