// Running a dialog: the modal loop, the hooks that answer it in tests, and
// every path that ends it.
#include <functional>

#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

using DialogModalTest = UiTest;

// Runs dialogs to their end without a user. The modal hook is set before DoModal, receives the
// running dialog and plays the user's part, and DoModal returns the value given to EndDialog.
// Tests that need no loop use Create and ask HasEnded instead, and a second hook answers message
// boxes. The hooks capture test locals by reference, so those must be alive whenever a dialog
// runs.
TEST_F(DialogModalTest, DoModalRunsUntilEndDialogAndGivesItsResult) {
    bool wasUp = false;
    SetModalHookForTesting([&](CDialog& running) {
        // Has to be looked at from within the hook, as the window no longer exists once DoModal
        // has returned.
        wasUp = running.HasWindow() && running.IsWindowVisible() && !running.HasEnded();
        running.EndDialog(42);
    });
    TestDialog dialog;
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_TRUE(wasUp);
    EXPECT_FALSE(dialog.HasWindow());
}

TEST_F(DialogModalTest, EndDialogDuringInitialisationClosesWithoutRunning) {
    int hookCalls = 0;
    // Ends with a different result from the one set for initialisation, so entering the loop would
    // show both in the count and in the result.
    SetModalHookForTesting([&](CDialog& running) {
        ++hookCalls;
        running.EndDialog(IDOK);
    });
    TestDialog dialog;
    // The dialog ends itself with this value from within OnInitDialog.
    dialog.endInInit = IDCANCEL;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"DoDataExchange", "OnInitDialog"}));

    TestDialog modeless;
    modeless.endInInit = IDCANCEL;
    // The template is there, but Create still reports failure because the dialog ended while it
    // was being set up. Its result can be read afterwards.
    EXPECT_FALSE(modeless.Create());
    EXPECT_TRUE(modeless.HasEnded());
    EXPECT_EQ(modeless.GetEndResult(), IDCANCEL);
}

// One way of closing a dialog: act performs it on the running dialog, handler is the last entry
// then expected in calls, and result is what DoModal must return.
struct ClosingCase {
    const char* name;
    std::function<void(TestDialog&)> act;
    const char* handler;
    int result;
    friend void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }
};

class DialogClosingTest : public UiTest, public ::testing::WithParamInterface<ClosingCase> {};

// Every way the user ends a dialog goes through the OnOK / OnCancel overrides.
TEST_P(DialogClosingTest, EndsThroughTheOverride) {
    TestDialog dialog;
    // The hook is given a CDialog, but act needs the TestDialog, so the captured variable is used;
    // it is the same object.
    SetModalHookForTesting([&](CDialog&) { GetParam().act(dialog); });
    EXPECT_EQ(dialog.DoModal(), GetParam().result);
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(dialog.calls.empty());
    EXPECT_EQ(dialog.calls.back(), GetParam().handler);
}

// Enter is pressed without moving the focus to a push button first, so it goes to the default
// button, OK. The close box and the system menu's SC_CLOSE must both end in OnCancel, like Escape
// and the Cancel button.
INSTANTIATE_TEST_SUITE_P(
    Paths, DialogClosingTest,
    ::testing::Values(
        ClosingCase{"Escape", [](TestDialog& d) { PressKey(d, Key::Escape); }, "OnCancel", IDCANCEL},
        ClosingCase{"Enter", [](TestDialog& d) { PressKey(d, Key::Return); }, "OnOK", IDOK},
        ClosingCase{"CloseBox", [](TestDialog& d) { ClickCloseBox(d); }, "OnCancel", IDCANCEL},
        ClosingCase{"SystemMenuClose", [](TestDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE); }, "OnCancel",
                    IDCANCEL},
        ClosingCase{"CancelButton", [](TestDialog& d) { d.GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK); },
                    "OnCancel", IDCANCEL},
        ClosingCase{"OkButton", [](TestDialog& d) { d.GetDlgItem(IDOK)->SendMessage(BM_CLICK); }, "OnOK", IDOK}),
    [](const ::testing::TestParamInfo<ClosingCase>& param) { return std::string(param.param.name); });

TEST_F(DialogModalTest, EnterPressesTheFocusedPushButtonInsteadOfEnding) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Create leaves this dialog hidden, so it is shown before keys are sent to it.
    dialog.ShowWindow(SW_SHOW);
    PressKey(dialog, Key::Tab);  // from the combo box, the first tab stop, to Go
    // The default button is OK, which would have ended the dialog; the focused button takes
    // precedence over it.
    PressKey(dialog, Key::Return);
    EXPECT_EQ(dialog.calls.back(), "OnGo");
    EXPECT_FALSE(dialog.HasEnded());
}

TEST_F(DialogModalTest, OtherSystemCommandsDoNotEndTheDialog) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SendMessage(WM_SYSCOMMAND, SC_MOVE);
    dialog.SendMessage(WM_SYSCOMMAND, 0x20);
    EXPECT_FALSE(dialog.HasEnded());
    // The handler records the command id in decimal, so 0x20 appears as 32.
    EXPECT_EQ(dialog.calls.back(), "OnSysCommand 32");
}

TEST_F(DialogModalTest, MessageBoxHookAnswersInsteadOfShowing) {
    // Holds copies of the strings, since the hook receives bare pointers that need not outlast the
    // call.
    struct Request {
        std::u16string text;
        std::u16string caption;
        UINT type;
    };
    std::vector<Request> requests;
    SetMessageBoxHookForTesting([&](const char16_t* text, const char16_t* caption, UINT type) {
        requests.push_back({text, caption, type});
        return IDCANCEL;
    });
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.MessageBox(u"Line one\n\nLine two", u"Caption", MB_OKCANCEL), IDCANCEL);
    // An MB_OK box has no Cancel button, yet IDCANCEL comes back: the hook's answer is returned as
    // it is, not checked against the type.
    EXPECT_EQ(dialog.MessageBox(u"No caption"), IDCANCEL);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, u"Line one\n\nLine two");
    EXPECT_EQ(requests[0].caption, u"Caption");
    EXPECT_EQ(requests[0].type, MB_OKCANCEL);
    EXPECT_EQ(requests[1].caption, u"Test dialog");  // the window's own text
    EXPECT_EQ(requests[1].type, MB_OK);
}

// A dialog run from inside another's modal loop returns to it.
TEST_F(DialogModalTest, NestedModalDialogsReturnInOrder) {
    std::vector<UINT> seen;
    INT_PTR innerResult = 0;
    // One hook serves both dialogs and is entered a second time while its first call waits in
    // inner.DoModal, so the template id decides which part to play. The order is: outer recorded,
    // inner recorded, inner ended with 7, outer ended with IDOK.
    SetModalHookForTesting([&](CDialog& running) {
        seen.push_back(running.GetTemplateId());
        if (running.GetTemplateId() == kTestDialogId) {
            CDialog inner(kPlainDialogId, &running);
            innerResult = inner.DoModal();
            running.EndDialog(IDOK);
        } else {
            running.EndDialog(7);
        }
    });
    TestDialog outer;
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(seen, (std::vector<UINT>{kTestDialogId, kPlainDialogId}));
}

}  // namespace
}  // namespace kestrum::testing
