/*
 * Checks which image PickIconImage chooses for a requested size, and that it returns null when no
 * image has a positive size and enough pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ui/icon_pick.h"

namespace {

using kestrum_ui::PickIconImage;

struct PickCase {
    int asked;
    int expected;  // 0: none
};

TEST(IconPickTest, NearestCompleteImageWinsAndTiesGoToTheLarger) {
    const std::vector<std::uint32_t> pixels(256 * 256, 0xFF00FF00u);
    const std::span<const std::uint32_t> all(pixels);
    const IconImage images[] = {
        {32, all.first(32 * 32)},
        {16, all.first(16 * 16)},
        {48, all.first(48 * 48)},
        {64, all.first(10)},  // incomplete: never chosen
    };
    // 24 lies 8 from both 16 and 32 and gives 32. Asking for 64 gives 48, as the 64 image has 10
    // of its 4096 pixels.
    const PickCase cases[] = {
        {16, 16}, {20, 16}, {24, 32}, {32, 32}, {40, 48}, {48, 48}, {64, 48}, {256, 48}, {1, 16},
    };
    for (const PickCase& c : cases) {
        const IconImage* picked = PickIconImage(images, c.asked);
        ASSERT_NE(picked, nullptr) << c.asked;
        EXPECT_EQ(picked->size, c.expected) << "asked for " << c.asked;
    }
}

TEST(IconPickTest, NoCompleteImageGivesNull) {
    const std::vector<std::uint32_t> few(3);
    // Size 0 needs no pixels, so a check of the pixel count alone would accept it.
    const IconImage images[] = {{16, few}, {0, few}, {-4, few}};
    EXPECT_EQ(PickIconImage(images, 16), nullptr);
    EXPECT_EQ(PickIconImage({}, 32), nullptr);
}

}  // namespace
