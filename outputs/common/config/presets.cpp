/*
 * Turns a fixed table of named video formats into complete output entries, and builds labels in
 * the same style from a format. A lookup walks the table from the top, compares names without
 * regard to ASCII case and expands the matching row into an entry with video, audio and VBI
 * settings. Labelling works from the numbers of a format alone and does not consult the table, so
 * it also covers formats that no row has. The table is constant, so no call depends on an earlier
 * one.
 */
#include "outputs/common/config/presets.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "outputs/common/format/format_math.h"

namespace kestrum::outputs {
namespace {

// Interlaced rows store whole frames per second, not the field rate in their name: 1080i50 holds
// 25.0.
struct PresetRow {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    double frameRate;  // frames per second
    bool progressive;
    std::int32_t fieldOrder;  // 1: field 1 goes first
    std::int32_t channels;
    std::int32_t vbiLines;  // per field
};

// Kept as exact ratios, because 29.97 would shift the audio cadence derived from the rate: 48000 /
// (30000 / 1001) is 1601.6 sample frames per frame.
constexpr double kNtsc30 = 30000.0 / 1001.0;
constexpr double kNtsc60 = 60000.0 / 1001.0;

// Standard definition carries 2 audio channels, HD 8, UHD 16; all at 48 kHz.
constexpr std::array<PresetRow, 12> kPresets = {{
    //  name          width height rate     prog   order ch  vbi
    {"625i50",        720,  576,  25.0,    false, 0,    2,  19},
    {"525i59.94",     720,  486,  kNtsc30, false, 1,    2,  19},
    {"720p50",        1280, 720,  50.0,    true,  0,    8,  20},
    {"720p59.94",     1280, 720,  kNtsc60, true,  0,    8,  20},
    {"1080i50",       1920, 1080, 25.0,    false, 0,    8,  20},
    {"1080i59.94",    1920, 1080, kNtsc30, false, 0,    8,  20},
    {"1080p25",       1920, 1080, 25.0,    true,  0,    8,  20},
    {"1080p50",       1920, 1080, 50.0,    true,  0,    8,  20},
    {"1080p59.94",    1920, 1080, kNtsc60, true,  0,    8,  20},
    {"1080p60",       1920, 1080, 60.0,    true,  0,    8,  20},
    {"2160p50",       3840, 2160, 50.0,    true,  0,    16, 20},
    {"2160p60",       3840, 2160, 60.0,    true,  0,    16, 20},
}};

// Folds only A to Z, so the result does not depend on the locale. The sizes must be equal before
// the loop, which indexes b by the length of a.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

OutputEntry EntryFor(const PresetRow& row, std::string_view productName) {
    OutputEntry entry;
    entry.info.state = kOutputStateUsable;
    entry.info.kind = kOutputKindVideoRenderer;
    entry.video.width = row.width;
    entry.video.height = row.height;
    entry.video.frameRate = row.frameRate;
    // Both markers move together because IsProgressive needs both below 0.001; 0.5 reads as
    // interlaced.
    entry.video.progressiveMarkerA = row.progressive ? 0.0 : 0.5;
    entry.video.progressiveMarkerB = row.progressive ? 0.0 : 0.5;
    entry.video.fieldOrder = row.fieldOrder;
    entry.audio.sampleRate = 48000;
    entry.audio.channels = row.channels;
    entry.audio.frameRate = row.frameRate;
    entry.offers16Bit = true;
    entry.hasVbi = true;
    entry.vbiWidth = row.width;
    entry.vbiLinesField1 = row.vbiLines;
    entry.vbiLinesField2 = row.vbiLines;
    entry.vbiTenBit = 1;
    entry.offersFrameEvent = true;
    SetPrimaryName(entry.info, productName);
    SetSecondaryName(entry.info, row.name);
    return entry;
}

}  // namespace

std::string FormatLabel(const VideoFormat& video) {
    const bool progressive = IsProgressive(video);
    const double rate = progressive ? video.frameRate : 2.0 * video.frameRate;
    char text[64];
    if (!std::isfinite(rate)) {
        std::snprintf(text, sizeof text, "%d%c?", video.height, progressive ? 'p' : 'i');
        return text;
    }
    // Rounding to hundredths decides whether decimals are shown: 60000 / 1001 becomes 5994 and
    // prints as 59.94, while 50.0 becomes 5000, leaves no remainder and prints as 50.
    const double hundredths = std::round(rate * 100.0);
    if (std::fmod(hundredths, 100.0) == 0.0) {
        std::snprintf(text, sizeof text, "%d%c%.0f", video.height, progressive ? 'p' : 'i', hundredths / 100.0);
    } else {
        std::snprintf(text, sizeof text, "%d%c%.2f", video.height, progressive ? 'p' : 'i', hundredths / 100.0);
    }
    return text;
}

std::optional<OutputEntry> FindPreset(std::string_view name, std::string_view productName) {
    for (const auto& row : kPresets)
        if (EqualNoCase(name, row.name)) return EntryFor(row, productName);
    return std::nullopt;
}

std::vector<std::string> PresetNames() {
    std::vector<std::string> names;
    for (const auto& row : kPresets) names.emplace_back(row.name);
    return names;
}

}  // namespace kestrum::outputs
