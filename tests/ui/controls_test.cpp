// Control operations on the bound members.
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

// Calls the control classes directly on a created dialog and checks both what each call returns
// and the state it leaves. SendMessage returns after the handler has run, so a test can look at
// the dialog's records straight after a click. The last test does without the fixture, because its
// controls must not have a window.
class ControlsTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create()); }
    TestDialog dialog_;
};

TEST_F(ControlsTest, DropDownListKeepsOrderAndHasNoSelectionUntilOneIsSet) {
    CComboBox& combo = dialog_.m_combo;
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // The return value is the new entry's index. Adding b, a, c gives 0, 1, 2, so the list keeps
    // the order of adding and does not sort.
    EXPECT_EQ(combo.AddString(u"b"), 0);
    EXPECT_EQ(combo.AddString(u"a"), 1);
    EXPECT_EQ(combo.AddString(u"c"), 2);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);  // adding selects nothing

    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetLBText(1), u"a");
    EXPECT_EQ(combo.AddString(u"d"), 3);
    EXPECT_EQ(combo.GetCurSel(), 1);  // adding keeps the selection

    // With four entries the last valid index is 3. An index out of range returns CB_ERR and also
    // drops the selection, which was 1 until here. Passing -1 clears it on purpose and returns the
    // same value.
    EXPECT_EQ(combo.SetCurSel(4), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo.GetLBText(4), u"");
    EXPECT_EQ(combo.GetLBText(-1), u"");
}

TEST_F(ControlsTest, EnableAndShowReportThePreviousState) {
    CWnd& go = *dialog_.GetDlgItem(kGoId);
    EXPECT_TRUE(go.IsWindowEnabled());
    // EnableWindow returns whether the window was disabled before the call, the reverse of what
    // IsWindowEnabled tells. ShowWindow below returns whether it was visible.
    EXPECT_EQ(go.EnableWindow(FALSE), FALSE);  // was enabled
    EXPECT_FALSE(go.IsWindowEnabled());
    EXPECT_EQ(go.EnableWindow(FALSE), TRUE);   // was disabled
    EXPECT_EQ(go.EnableWindow(TRUE), TRUE);
    EXPECT_TRUE(go.IsWindowEnabled());

    // The dialog itself is not on screen (its template is not visible), yet
    // its controls count as shown until hidden.
    EXPECT_FALSE(dialog_.IsWindowVisible());
    EXPECT_TRUE(go.IsWindowVisible());
    EXPECT_EQ(go.ShowWindow(SW_HIDE), TRUE);
    EXPECT_FALSE(go.IsWindowVisible());
    EXPECT_EQ(go.ShowWindow(SW_SHOW), FALSE);
    EXPECT_TRUE(go.IsWindowVisible());
}

TEST_F(ControlsTest, SelfTogglingCheckBoxChangesBeforeItReportsTheClick) {
    CButton& check = dialog_.m_autoCheck;
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SendMessage(BM_CLICK);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    // The dialog's handler stored the check it found while it ran. Finding the new state there
    // shows that the toggle came before the notification.
    EXPECT_EQ(dialog_.autoCheckSeenInHandler, BST_CHECKED);
    check.SendMessage(BM_CLICK);
    EXPECT_EQ(dialog_.autoCheckSeenInHandler, BST_UNCHECKED);
}

TEST_F(ControlsTest, PlainCheckBoxLeavesItsCheckToTheProgram) {
    CButton& check = dialog_.m_manualCheck;
    check.SendMessage(BM_CLICK);
    EXPECT_EQ(dialog_.calls.back(), "OnManualCheck");
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
}

TEST_F(ControlsTest, SetCheckAndDisabledButtonsSendNoNotification) {
    // Counted after Create, so the calls recorded during creation do not matter, just what the
    // next three calls might add.
    const std::size_t before = dialog_.calls.size();
    dialog_.m_autoCheck.SetCheck(BST_CHECKED);
    dialog_.m_autoCheck.EnableWindow(FALSE);
    dialog_.m_autoCheck.SendMessage(BM_CLICK);
    EXPECT_EQ(dialog_.calls.size(), before);
    // Still checked: had the disabled button taken the click, it would have toggled back to
    // unchecked.
    EXPECT_EQ(dialog_.m_autoCheck.GetCheck(), BST_CHECKED);
}

TEST(UnboundControls, TakeEveryCallQuietly) {
    CComboBox combo;
    CButton button;
    EXPECT_FALSE(combo.HasWindow());
    EXPECT_EQ(combo.AddString(u"x"), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(0), CB_ERR);
    EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);
    // FALSE means "was not disabled", yet IsWindowEnabled is false as well: without a window
    // neither state is reported.
    EXPECT_EQ(button.EnableWindow(TRUE), FALSE);
    EXPECT_FALSE(button.IsWindowEnabled());
    EXPECT_FALSE(button.IsWindowVisible());
    EXPECT_EQ(button.GetSystemMenu(FALSE), nullptr);
    // Text set without a window can be read back, unlike the combo box strings, which AddString
    // refuses.
    button.SetWindowText(u"kept");
    EXPECT_EQ(button.GetWindowText(), u"kept");
}

}  // namespace
}  // namespace kestrum::testing
