#include "platform/ui/display_need.h"

#include <string_view>

namespace kestrum_ui {

namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

DisplayNeed DisplayNeeded(const char* platform, const char* display, const char* wayland) {
    const std::string_view chosen = platform ? std::string_view(platform) : std::string_view();
    const std::string_view name = chosen.substr(0, chosen.find(':'));
    if (name == "xcb" || name.empty()) {
        if (IsSet(display)) return {DisplayServer::X11, display, {}};
        // Without a choice the toolkit takes Wayland when only it is there.
        if (name.empty() && IsSet(wayland)) return {DisplayServer::Wayland, wayland, {}};
        return {DisplayServer::X11, {}, "DISPLAY is not set"};
    }
    if (name == "wayland") {
        if (IsSet(wayland)) return {DisplayServer::Wayland, wayland, {}};
        return {DisplayServer::Wayland, {}, "WAYLAND_DISPLAY is not set"};
    }
    return {};  // offscreen, vnc and the like need no display server
}

}  // namespace kestrum_ui
