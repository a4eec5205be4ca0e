// System icons made from the resource's images, one per image, kept for the
// life of the process as the platform keeps shared icons.
#include <map>
#include <mutex>
#include <utility>

#include "platform/ui/icon_object.h"
#include "platform/ui/icon_pick.h"
#include "platform/ui/window_impl_win32.h"

namespace kestrum_ui {

namespace {

class IconCache {
public:
    ~IconCache() {
        for (auto& entry : icons_) win32::DestroyNativeIcon(entry.second);
    }
    win32::NativeIcon Get(const IconImage& image) {
        std::lock_guard lock(mutex_);
        if (auto found = icons_.find(&image); found != icons_.end()) return found->second;
        win32::NativeIcon icon = win32::CreateIconFromPixels(image.size, image.pixels.data());
        icons_.emplace(&image, icon);
        return icon;
    }

private:
    std::mutex mutex_;
    std::map<const IconImage*, win32::NativeIcon> icons_;
};

IconCache& Cache() {
    static IconCache cache;
    return cache;
}

}  // namespace

win32::NativeIcon NativeIconOf(HICON icon, int size) {
    if (!icon) return nullptr;
    const IconImage* image = PickIconImage(icon->images, size);
    return image ? Cache().Get(*image) : nullptr;
}

}  // namespace kestrum_ui
