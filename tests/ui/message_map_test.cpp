// Message maps: most-derived entry first, then the bases, then the
// application's map for commands, then the window's default handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog_framework.h"

namespace {

// Sends messages to windows that were constructed but not created, and records here which handler
// ran. Two window classes, linked through their message maps, and an application with a map of its
// own give a message three places to end up. The recorded text names the class, so a wrong route
// shows as a wrong entry and a missing one as an empty list. The list is shared by the routed
// cases, so the fixture clears it before each of them.
std::vector<std::string> g_calls;

class BaseWindow : public CWnd {
public:
    void OnSysCommand(UINT id, LPARAM) { g_calls.push_back("base syscommand " + std::to_string(id)); }
    void OnPaint() { g_calls.push_back("base paint"); }
    void OnGo() { g_calls.push_back("base go"); }
    DECLARE_MESSAGE_MAP()
};

// The second argument names the class whose map is searched when this one has no match, so it must
// be the direct base, or that base's handlers would be skipped.
BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_BN_CLICKED(13, &BaseWindow::OnGo)
END_MESSAGE_MAP()

class DerivedWindow : public BaseWindow {
public:
    // Not virtual: it hides the base's function of the same name. Which of the two runs is decided
    // by the map that is searched first.
    void OnSysCommand(UINT id, LPARAM) { g_calls.push_back("derived syscommand " + std::to_string(id)); }
    void OnOther() { g_calls.push_back("derived other"); }
    HCURSOR OnQueryDragIcon() { return dragIcon; }
    HCURSOR dragIcon = nullptr;
    DECLARE_MESSAGE_MAP()
};

// Has no entry for painting or for control 13, so those messages go on to BaseWindow's map.
BEGIN_MESSAGE_MAP(DerivedWindow, BaseWindow)
    ON_WM_SYSCOMMAND()
    ON_COMMAND(20, &DerivedWindow::OnOther)
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    void OnHelpCommand() { g_calls.push_back("app help"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_HELP, &TestApp::OnHelpCommand)
END_MESSAGE_MAP()

struct DispatchCase {
    const char* name;
    // Chooses the receiver: a DerivedWindow if true, otherwise a BaseWindow.
    bool derived;
    UINT message;
    WPARAM w;
    std::vector<std::string> expected;
    friend void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }
};

class MessageMapTest : public ::testing::TestWithParam<DispatchCase> {
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_P(MessageMapTest, RoutesToTheRightHandler) {
    const DispatchCase& c = GetParam();
    // Must exist while the message is sent. Constructing it registers it as the application, which
    // gets the commands that the window's maps leave unhandled.
    TestApp app;
    DerivedWindow derived;
    BaseWindow base;
    CWnd& window = c.derived ? static_cast<CWnd&>(derived) : base;
    window.SendMessage(c.message, c.w, 0);
    EXPECT_EQ(g_calls, c.expected);
}

// MAKEWPARAM puts the id in the low word and the notification code in the high word. ON_COMMAND
// matches code 0, so id 20 with code 5 finds no handler. Ids are recorded in decimal: 0x10 becomes
// 16, and SC_MOVE, 0xF010, becomes 61456.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageMapTest,
    ::testing::Values(
        DispatchCase{"DerivedEntryHidesBase", true, WM_SYSCOMMAND, 0x10, {"derived syscommand 16"}},
        DispatchCase{"BaseEntryServesDerived", true, WM_PAINT, 0, {"base paint"}},
        DispatchCase{"BaseButtonEntryServesDerived", true, WM_COMMAND, MAKEWPARAM(13, BN_CLICKED), {"base go"}},
        DispatchCase{"DerivedCommand", true, WM_COMMAND, MAKEWPARAM(20, 0), {"derived other"}},
        DispatchCase{"OtherNotificationCodeIsNotTheCommand", true, WM_COMMAND, MAKEWPARAM(20, 5), {}},
        DispatchCase{"BaseDoesNotSeeDerivedEntries", false, WM_COMMAND, MAKEWPARAM(20, 0), {}},
        DispatchCase{"BaseOwnEntry", false, WM_SYSCOMMAND, SC_MOVE, {"base syscommand 61456"}},
        DispatchCase{"UnhandledCommandGoesToTheApplication", true, WM_COMMAND, ID_HELP, {"app help"}}),
    [](const ::testing::TestParamInfo<DispatchCase>& param) { return std::string(param.param.name); });

TEST(MessageMapDefaults, DragIconComesFromTheHandlerOrElseTheWindowsSmallIcon) {
    // The addresses of these two locals serve as icon handles: distinct and not null, which is
    // enough as nothing is drawn.
    int first = 0;
    int second = 0;
    const HICON handlerIcon = reinterpret_cast<HICON>(&first);
    const HICON windowIcon = reinterpret_cast<HICON>(&second);

    DerivedWindow derived;
    derived.dragIcon = handlerIcon;
    // Both sources hold an icon here, so the result shows that the handler comes before the
    // window's small icon, which FALSE selects.
    derived.SetIcon(windowIcon, FALSE);
    EXPECT_EQ(derived.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(handlerIcon));

    BaseWindow base;  // no entry: the default handling answers
    base.SetIcon(windowIcon, FALSE);
    EXPECT_EQ(base.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(windowIcon));
}

TEST(MessageMapDefaults, ApplicationIsRegisteredForItsLifetime) {
    // Holds because the application objects in the routed cases are locals and are gone when their
    // test ends.
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace
