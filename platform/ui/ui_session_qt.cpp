#include "platform/ui/ui_session.h"

#include <QApplication>
#include <cstdlib>
#include <string_view>

namespace kestrum_ui {

struct UiSession::Impl {
    Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

UiSession::UiSession(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

UiSession::~UiSession() = default;

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool UiSession::DisplayAvailable(std::string* reason) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const std::string_view platform = chosen ? std::string_view(chosen) : std::string_view();
    const std::string_view name = platform.substr(0, platform.find(':'));
    if (name == "xcb" || name.empty()) {
        if (IsSet("DISPLAY") || (name.empty() && IsSet("WAYLAND_DISPLAY"))) return true;
        if (reason) *reason = "DISPLAY is not set";
        return false;
    }
    if (name == "wayland") {
        if (IsSet("WAYLAND_DISPLAY")) return true;
        if (reason) *reason = "WAYLAND_DISPLAY is not set";
        return false;
    }
    return true;  // offscreen, vnc and the like need no display server
}

int UiSession::RunMessageLoop() { return QApplication::exec(); }

void UiSession::ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace kestrum_ui
