#include "platform/ui/ui_session.h"

#include <QApplication>
#include <QWidget>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/ui/display_need.h"

namespace kestrum_ui {

namespace {

// The write end of the pipe that turns a termination signal into work for
// the UI thread; a signal handler may do little more than write to it.
int g_signalWriteFd = -1;

void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalWriteFd, &byte, 1);
    errno = savedErrno;
}

// Qt warns on every start when XDG_RUNTIME_DIR is unset (as under su, sudo
// or a bare SSH session). Give it a private folder of this user's instead,
// made the way the variable's owner would make it: owned by us, mode 0700.
void ProvideRuntimeDirectory() {
    const char* current = std::getenv("XDG_RUNTIME_DIR");
    if (current && *current) return;
    const std::string path = "/tmp/kestrum-runtime-" + std::to_string(getuid());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return;
    struct stat info {};
    // Someone else's folder, a link, or loose permissions: leave it to Qt.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0777) != 0700)
        return;
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

bool CanOpenX11Display(const std::string& name, std::string* reason) {
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool ok = connection != nullptr && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    if (!ok && reason) *reason = "cannot open display '" + name + "'";
    return ok;
}

bool CanOpenWaylandDisplay(const std::string& name, std::string* reason) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        path = std::string(runtime ? runtime : "") + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool ok = path.size() < sizeof(address.sun_path);
    if (ok) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        if (fd >= 0) close(fd);
    }
    if (!ok && reason) *reason = "cannot open Wayland display '" + name + "'";
    return ok;
}

// Runs before the toolkit starts, as the first member of the session.
struct RuntimeDirectoryProvided {
    RuntimeDirectoryProvided() { ProvideRuntimeDirectory(); }
};

}  // namespace

struct UiSession::Impl {
    Impl(int& argc, char** argv) : app(argc, argv) {}
    ~Impl() {
        if (signalPipe[1] >= 0) {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            g_signalWriteFd = -1;
        }
        notifier.reset();
        for (int fd : signalPipe)
            if (fd >= 0) close(fd);
    }
    RuntimeDirectoryProvided runtimeDirectory;
    QApplication app;
    int signalPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
};

UiSession::UiSession(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

UiSession::~UiSession() = default;

bool UiSession::DisplayAvailable(std::string* reason) {
    const DisplayNeed need =
        DisplayNeeded(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!need.missing.empty()) {
        if (reason) *reason = need.missing;
        return false;
    }
    switch (need.server) {
    case DisplayServer::X11:
        return CanOpenX11Display(need.name, reason);
    case DisplayServer::Wayland:
        return CanOpenWaylandDisplay(need.name, reason);
    case DisplayServer::None:
        break;
    }
    return true;
}

int UiSession::CloseWindowsOnTerminationSignals() {
    if (impl_->signalPipe[0] < 0) {
        if (pipe2(impl_->signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
        g_signalWriteFd = impl_->signalPipe[1];
        impl_->notifier = std::make_unique<QSocketNotifier>(impl_->signalPipe[0], QSocketNotifier::Read);
        QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [this] {
            char bytes[16];
            while (read(impl_->signalPipe[0], bytes, sizeof(bytes)) > 0) {
            }
            // Every window closes the way its close box would close it, so the
            // program stops its work and gives its resources back on the way
            // out. Hidden ones too: a dialog still being set up is a window.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->windowType() != Qt::Desktop) window->close();
        });
    }
    // (Re)armed on every call: the first signal disarms it.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the process at once, should closing hang.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return 0;
}

int UiSession::RunMessageLoop() { return QApplication::exec(); }

void UiSession::ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace kestrum_ui
