// Whether the program can reach a display: which server the environment
// names, decided before the toolkit would abort for want of one, and whether
// that server can really be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ui/display_need.h"
#include "platform/ui/ui_session.h"

namespace {

using kestrum_ui::DisplayServer;

// Tests the display check in two stages. DisplayNeeded takes the three settings as arguments, so
// its cases are a plain table and leave the environment alone; a null stands for an unset
// variable. DisplayAvailable reads the real environment and tries to open what it names, so
// DisplayProbeTest saves the variables it changes and restores them afterwards. An expected result
// has either a display to open or a reason why there is none, and neither where no server is
// needed.
struct DisplayCase {
    const char* name;
    const char* platform;  // null: unset
    const char* display;
    const char* wayland;
    DisplayServer server;
    const char* opened;  // the display to open
    const char* missing;
    friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayNeedTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayNeedTest, DecidesFromTheEnvironment) {
    const DisplayCase& c = GetParam();
    const kestrum_ui::DisplayNeed need = kestrum_ui::DisplayNeeded(c.platform, c.display, c.wayland);
    EXPECT_EQ(need.server, c.server);
    EXPECT_EQ(need.name, c.opened);
    EXPECT_EQ(need.missing, c.missing);
}

constexpr auto kNone = DisplayServer::None;
constexpr auto kX11 = DisplayServer::X11;
constexpr auto kWayland = DisplayServer::Wayland;

// Without a platform, a DISPLAY that is set and not empty wins over WAYLAND_DISPLAY. A named
// platform decides alone: "xcb" reports a missing DISPLAY even with "wl-0" at hand, and "wayland"
// does not fall back to ":0". Offscreen and VNC need no server, and what follows the colon in
// "vnc:size=800x600" must not hide the platform's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayNeedTest,
    ::testing::Values(
        //          name               platform            DISPLAY  WAYLAND  server    opened   missing
        DisplayCase{"Nothing",         nullptr,            nullptr, nullptr, kX11,     "",      "DISPLAY is not set"},
        DisplayCase{"EmptyDisplay",    nullptr,            "",      nullptr, kX11,     "",      "DISPLAY is not set"},
        DisplayCase{"X11",             nullptr,            ":0",    nullptr, kX11,     ":0",    ""},
        DisplayCase{"BothPreferX11",   nullptr,            ":1",    "wl-0",  kX11,     ":1",    ""},
        DisplayCase{"Wayland",         nullptr,            nullptr, "wl-0",  kWayland, "wl-0",  ""},
        DisplayCase{"XcbWithoutX11",   "xcb",              nullptr, "wl-0",  kX11,     "",      "DISPLAY is not set"},
        DisplayCase{"WaylandChosen",   "wayland",          ":0",    nullptr, kWayland, "",      "WAYLAND_DISPLAY is not set"},
        DisplayCase{"Offscreen",       "offscreen",        nullptr, nullptr, kNone,    "",      ""},
        DisplayCase{"VncWithOptions",  "vnc:size=800x600", nullptr, nullptr, kNone,    "",      ""}),
    [](const ::testing::TestParamInfo<DisplayCase>& param) { return std::string(param.param.name); });

// A display that is named but not there is as good as none: the check says
// so instead of leaving it to the toolkit, which would abort.
class DisplayProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            const char* value = std::getenv(kVariables[i]);
            // Copied, because a later setenv may invalidate the pointer from getenv. An empty
            // optional means unset, which is kept apart from set but empty.
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    // A variable that was unset before is removed again, so tests that run later in this process
    // find the environment as it was.
    void TearDown() override {
        for (int i = 0; i < 4; ++i) Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // Null removes the variable. The 1 makes setenv replace a value that is already there.
    static void Set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    // Matched with saved_ by index. Both loops and saved_ count to 4, so adding a name means
    // changing those as well.
    static constexpr const char* kVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    std::optional<std::string> saved_[4];
};

TEST_F(DisplayProbeTest, ANamedDisplayThatIsNotThereIsReported) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* reason;
    } const cases[] = {
        {nullptr, ":64999", nullptr, "cannot open display ':64999'"},
        {"xcb", ":64999.0", nullptr, "cannot open display ':64999.0'"},
        {"wayland", nullptr, "kestrum-no-such-wayland", "cannot open Wayland display 'kestrum-no-such-wayland'"},
    };
    // Wayland looks up a display name in this directory, so one that does not exist keeps the
    // probe away from a running server's socket.
    Set("XDG_RUNTIME_DIR", "/nonexistent");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each case sets or clears the three variables, so nothing from the case before it or from
        // the host's session can decide the outcome.
        Set("QT_QPA_PLATFORM", c.platform);
        Set("DISPLAY", c.display);
        Set("WAYLAND_DISPLAY", c.wayland);
        std::string reason;
        EXPECT_FALSE(kestrum_ui::UiSession::DisplayAvailable(&reason));
        // The reason quotes the name just as it was given, including the ".0" of the second case.
        EXPECT_EQ(reason, c.reason);
    }
    // WAYLAND_DISPLAY still names the missing server of the last case. Offscreen must succeed
    // regardless, and leave the reason empty.
    Set("QT_QPA_PLATFORM", "offscreen");
    std::string reason;
    EXPECT_TRUE(kestrum_ui::UiSession::DisplayAvailable(&reason));
    EXPECT_EQ(reason, "");
}

}  // namespace
