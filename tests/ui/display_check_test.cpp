// Whether the program can reach a display, decided from the environment
// before the toolkit would abort for want of one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ui/ui_session.h"

namespace {

const char* const kVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

struct DisplayCase {
    const char* name;
    const char* platform;  // null: unset
    const char* display;
    const char* wayland;
    bool available;
    const char* reason;
    friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kVariables[i]);
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    static void Set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    std::optional<std::string> saved_[3];
};

TEST_P(DisplayCheckTest, DecidesFromTheEnvironment) {
    const DisplayCase& c = GetParam();
    Set("QT_QPA_PLATFORM", c.platform);
    Set("DISPLAY", c.display);
    Set("WAYLAND_DISPLAY", c.wayland);
    std::string reason;
    EXPECT_EQ(kestrum_ui::UiSession::DisplayAvailable(&reason), c.available);
    EXPECT_EQ(reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayCheckTest,
    ::testing::Values(
        //          name               platform         DISPLAY  WAYLAND  available reason
        DisplayCase{"Nothing",         nullptr,         nullptr, nullptr, false, "DISPLAY is not set"},
        DisplayCase{"EmptyDisplay",    nullptr,         "",      nullptr, false, "DISPLAY is not set"},
        DisplayCase{"X11",             nullptr,         ":0",    nullptr, true,  ""},
        DisplayCase{"Wayland",         nullptr,         nullptr, "wl-0",  true,  ""},
        DisplayCase{"XcbWithoutX11",   "xcb",           nullptr, "wl-0",  false, "DISPLAY is not set"},
        DisplayCase{"WaylandChosen",   "wayland",       ":0",    nullptr, false, "WAYLAND_DISPLAY is not set"},
        DisplayCase{"Offscreen",       "offscreen",     nullptr, nullptr, true,  ""},
        DisplayCase{"VncWithOptions",  "vnc:size=800x600", nullptr, nullptr, true, ""}),
    [](const ::testing::TestParamInfo<DisplayCase>& param) { return std::string(param.param.name); });

}  // namespace
