#include "packaging/linux/ico_encoder.h"

#include <cstddef>

#include "packaging/linux/png_encoder.h"

namespace {

constexpr int kPngFromSize = 256;
constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kBitmapHeader = 40;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A bitmap entry: the header (its height counts the colour rows and the mask
// rows), the BGRA rows bottom up, then the 1-bit mask, set where the pixel is
// fully transparent, each row padded to four bytes.
std::vector<std::uint8_t> EncodeBitmap(const IcoImage& image) {
    const auto side = static_cast<std::uint32_t>(image.size);
    const std::uint32_t maskStride = (side + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(kBitmapHeader + side * side * 4 + side * maskStride);
    Put32(out, kBitmapHeader);
    Put32(out, side);
    Put32(out, side * 2);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, 0);   // no compression
    Put32(out, side * side * 4 + side * maskStride);
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, palette
    for (int y = image.size - 1; y >= 0; --y) {
        for (int x = 0; x < image.size; ++x) {
            const std::uint32_t argb = image.pixels[static_cast<std::size_t>(y * image.size + x)];
            out.push_back(static_cast<std::uint8_t>(argb));
            out.push_back(static_cast<std::uint8_t>(argb >> 8));
            out.push_back(static_cast<std::uint8_t>(argb >> 16));
            out.push_back(static_cast<std::uint8_t>(argb >> 24));
        }
    }
    for (int y = image.size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskStride, 0);
        for (int x = 0; x < image.size; ++x) {
            if ((image.pixels[static_cast<std::size_t>(y * image.size + x)] >> 24) == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeIco(std::span<const IcoImage> images) {
    if (images.empty() || images.size() > 0xFFFF) return {};
    std::vector<std::vector<std::uint8_t>> entries;
    for (const IcoImage& image : images) {
        if (image.size < 1 || image.size > kPngFromSize) return {};
        if (image.pixels.size() != static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size)) return {};
        entries.push_back(image.size >= kPngFromSize ? EncodePngRgba(image.size, image.size, image.pixels)
                                                     : EncodeBitmap(image));
        if (entries.back().empty()) return {};
    }

    std::vector<std::uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon, not a cursor
    Put16(out, static_cast<std::uint32_t>(images.size()));
    std::size_t offset = kDirectoryHeader + kDirectoryEntry * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A side of 256 is written as 0.
        const auto side = static_cast<std::uint8_t>(images[i].size & 0xFF);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        Put16(out, 1);     // planes
        Put16(out, 32);    // bits per pixel
        Put32(out, static_cast<std::uint32_t>(entries[i].size()));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += entries[i].size();
    }
    for (const std::vector<std::uint8_t>& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
    return out;
}
