// IDR_MAINFRAME: a black/white wipe with a tone wave across it, drawn at
// compile time at each size the icon carries.
#include <array>
#include <cstdint>

#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

constexpr std::uint32_t kFrame = 0xFF3A4048;
constexpr std::uint32_t kBlack = 0xFF101214;
constexpr std::uint32_t kWhite = 0xFFF2F2F2;
constexpr std::uint32_t kWave = 0xFFFFA800;
constexpr std::uint32_t kClear = 0x00000000;
constexpr double kPi = 3.14159265358979323846;

// Sine for 0 <= phase < 2π from the Bhaskara approximation, close enough
// for a few pixels of wave.
constexpr double ApproxSine(double phase) {
    const bool negative = phase >= kPi;
    const double x = negative ? phase - kPi : phase;
    const double value = 16.0 * x * (kPi - x) / (5.0 * kPi * kPi - 4.0 * x * (kPi - x));
    return negative ? -value : value;
}

constexpr int Abs(int value) { return value < 0 ? -value : value; }

template <int Size>
constexpr std::array<std::uint32_t, Size * Size> DrawIcon() {
    constexpr int kBorder = Size / 16 > 0 ? Size / 16 : 1;
    constexpr int kCorner = Size / 8;          // cut corners, so the square reads as a tile
    constexpr int kEdge = Size * 9 / 16;       // the wipe's edge: black left, white right
    constexpr int kHalfStroke = Size / 32;     // wave thickness beyond its centre line

    // One and a half periods of the tone across the icon.
    std::array<int, Size> waveY{};
    for (int x = 0; x < Size; ++x) {
        double phase = 3.0 * kPi * (x + 0.5) / Size;
        if (phase >= 2.0 * kPi) phase -= 2.0 * kPi;
        const double y = Size / 2.0 - ApproxSine(phase) * Size * 0.28;
        waveY[static_cast<std::size_t>(x)] = static_cast<int>(y);
    }

    std::array<std::uint32_t, Size * Size> pixels{};
    for (int i = 0; i < Size * Size; ++i) {
        const int x = i % Size;
        const int y = i / Size;
        const int dx = x < Size / 2 ? x : Size - 1 - x;
        const int dy = y < Size / 2 ? y : Size - 1 - y;
        std::uint32_t colour;
        if (dx + dy < kCorner) {
            colour = kClear;
        } else if (dx < kBorder || dy < kBorder || dx + dy < kCorner + kBorder) {
            colour = kFrame;
        } else if (Abs(y - waveY[static_cast<std::size_t>(x)]) <= kHalfStroke) {
            colour = kWave;
        } else {
            colour = x < kEdge ? kBlack : kWhite;
        }
        pixels[static_cast<std::size_t>(i)] = colour;
    }
    return pixels;
}

constexpr auto kIcon16 = DrawIcon<16>();
constexpr auto kIcon24 = DrawIcon<24>();
constexpr auto kIcon32 = DrawIcon<32>();
constexpr auto kIcon48 = DrawIcon<48>();
constexpr auto kIcon256 = DrawIcon<256>();

constexpr IconImage kMainframeImages[] = {
    {16, kIcon16},
    {24, kIcon24},
    {32, kIcon32},
    {48, kIcon48},
    {256, kIcon256},
};

constexpr IconResource kIcons[] = {
    {IDR_MAINFRAME, kMainframeImages},
};

}  // namespace

std::span<const IconResource> KestrumIcons() { return kIcons; }
