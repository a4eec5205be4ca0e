// The keyboard keeps working when the control it drives is disabled: the
// focus moves on to the next control that can take it, as the dialog
// manager does, and the dialog's keys still reach it.
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

using KeyboardFocusTest = UiTest;

TEST_F(KeyboardFocusTest, DisablingTheFocusedButtonMovesTheFocusToTheNextControl) {
    TestDialog dialog;
    dialog.goDisablesItself = true;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    CWnd* go = dialog.GetDlgItem(kGoId);
    ASSERT_NE(go, nullptr);

    PressKey(dialog, Key::Tab);  // from the combo box, the first tab stop, to Go
    ASSERT_TRUE(InspectControl(*go).focused);

    PressKey(*go, Key::Space);  // presses Go, which disables itself
    ASSERT_EQ(dialog.calls.back(), "OnGo");
    const ShownControl goAfter = InspectControl(*go);
    EXPECT_FALSE(goAfter.enabled);
    EXPECT_FALSE(goAfter.focused);
    EXPECT_TRUE(InspectControl(dialog.m_autoCheck).focused) << "the next tab stop takes the focus";

    // Tab goes on from there, and Escape still ends the dialog.
    PressKey(dialog, Key::Tab);
    EXPECT_TRUE(InspectControl(dialog.m_manualCheck).focused);
    PressKey(dialog, Key::Escape);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.calls.back(), "OnCancel");
}

TEST_F(KeyboardFocusTest, DisablingAnUnfocusedControlLeavesTheFocusAlone) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(InspectControl(dialog.m_combo).focused);  // the first tab stop
    dialog.m_manualCheck.EnableWindow(FALSE);
    EXPECT_TRUE(InspectControl(dialog.m_combo).focused);
}

}  // namespace
}  // namespace kestrum::testing
