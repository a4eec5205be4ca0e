/*
 * Scans an icon's images once, keeping the best complete one so far.
 */
#include "platform/ui/icon_pick.h"

#include <cstdlib>

namespace kestrum_ui {

const IconImage* PickIconImage(std::span<const IconImage> images, int size) {
    const IconImage* best = nullptr;
    for (const IconImage& image : images) {
        // Widening before the multiplication keeps a large size from overflowing int.
        if (image.size <= 0 || image.pixels.size() < static_cast<std::size_t>(image.size) * image.size) continue;
        if (!best) {
            best = &image;
            continue;
        }
        const int distance = std::abs(image.size - size);
        const int bestDistance = std::abs(best->size - size);
        // For size 24, images of 16 and 32 are both 8 away, so 32 wins.
        if (distance < bestDistance || (distance == bestDistance && image.size > best->size)) best = &image;
    }
    return best;
}

}  // namespace kestrum_ui
