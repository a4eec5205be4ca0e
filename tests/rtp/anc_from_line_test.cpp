// The frame line a network output puts the keep-alive on: the VBI line the
// program picks from the lines the output offers, mapped into the format's
// vertical ancillary space, before the first line of the picture.
#include "outputs/common/rtp/anc_from_line.h"

#include <gtest/gtest.h>

#include "outputs/common/config/presets.h"
#include "outputs/common/format/format_math.h"
#include "playout/rules.h"

namespace kestrum::rtp {
namespace {

TEST(AncFromLine, TheKeepAliveLineIsAVerticalAncillaryLineOfEachFormat) {
    const struct {
        const char* preset;
        std::int32_t height;  // 0: the preset's
        VancLines vanc[2];    // the second: interlaced only
        std::int32_t keepAliveLine[2];
        std::int32_t firstPictureLine[2];  // of the raster's standard
    } cases[] = {
        // SMPTE ST 274: switching lines 7 and 569; picture lines 21-560 and 584-1123
        {"1080i50", 0, {{9, 20}, {571, 583}}, {20, 582}, {21, 584}},
        // SMPTE ST 274 progressive: picture lines 42-1121
        {"1080p50", 0, {{9, 41}, {}}, {25, 0}, {42, 0}},
        // SMPTE ST 296: switching line 7; picture lines 26-745
        {"720p50", 0, {{9, 25}, {}}, {25, 0}, {26, 0}},
        // BT.656 625 lines: switching lines 6 and 319; picture lines 23-310 and 336-623
        {"625i50", 0, {{8, 22}, {321, 335}}, {22, 335}, {23, 336}},
        // SMPTE ST 125 525 lines: switching lines 10 and 273; picture lines 20-263 and 283-525
        {"525i59.94", 0, {{12, 19}, {275, 282}}, {19, 282}, {20, 283}},
        {"525i59.94", 480, {{12, 19}, {275, 282}}, {19, 282}, {20, 283}},
        // 2160 lines: on the 1125-line structure of the sub-images
        {"2160p50", 0, {{9, 41}, {}}, {25, 0}, {42, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.height));
        auto entry = outputs::FindPreset(c.preset, "ST 2110 output");
        ASSERT_TRUE(entry);
        if (c.height != 0) entry->video.height = c.height;
        const VideoFormat& video = entry->video;
        const bool progressive = outputs::IsProgressive(video);
        const std::int32_t offered1 = VbiLinesOffered(video, 0, entry->vbiLinesField1);
        const std::int32_t offered2 = VbiLinesOffered(video, 1, entry->vbiLinesField2);
        const std::int32_t vbiLine = playout::ChooseVbiLine(offered1, offered2, progressive);
        for (std::int32_t picture = 0; picture < (progressive ? 1 : 2); ++picture) {
            SCOPED_TRACE(picture);
            const VancLines lines = VancLinesOf(video, picture);
            EXPECT_EQ(lines.first, c.vanc[picture].first);
            EXPECT_EQ(lines.last, c.vanc[picture].last);
            EXPECT_EQ(lines.first + vbiLine, c.keepAliveLine[picture]);
            EXPECT_LT(lines.first + vbiLine, c.firstPictureLine[picture]);
        }
    }
}

TEST(AncFromLine, NoPacketForALineBeyondTheAncillarySpace) {
    auto entry = outputs::FindPreset("1080i50", "ST 2110 output");
    ASSERT_TRUE(entry);
    // Whatever the line holds, a VBI line past the field's 12 ancillary
    // lines has no frame line to go on.
    const std::uint8_t line[64] = {};
    AncPacketOnWire packet;
    EXPECT_FALSE(AncPacketFromLine(entry->video, line, sizeof line, kVbiFormat8Bit, 12, 0, packet));
    EXPECT_EQ(VbiLinesOffered(entry->video, 0, 20), 12);
    EXPECT_EQ(VbiLinesOffered(entry->video, 1, 20), 13);
    EXPECT_EQ(VbiLinesOffered(entry->video, 0, 4), 4);
}

}  // namespace
}  // namespace kestrum::rtp
