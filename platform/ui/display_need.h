// Which display server the toolkit will need, decided from the environment
// alone, so the program can say what is missing before the toolkit would
// abort for want of it.
#pragma once

#include <string>

namespace kestrum_ui {

enum class DisplayServer { None, X11, Wayland };

struct DisplayNeed {
    DisplayServer server = DisplayServer::None;  // None: offscreen, vnc and the like
    std::string name;     // the display to open
    std::string missing;  // non-empty: the variable that must be set first
};

// Arguments are the values of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY,
// null when unset.
DisplayNeed DisplayNeeded(const char* platform, const char* display, const char* wayland);

}  // namespace kestrum_ui
