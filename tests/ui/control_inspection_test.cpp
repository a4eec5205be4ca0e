// What the inspection reads back from the toolkit's controls, and the keys
// and clicks it delivers, on the test dialog.
#include <string>
#include <vector>

#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

// Checks the snapshot that InspectControl takes of a control, and the input that Click, PressKey
// and ClickCloseBox deliver, on a dialog that SetUp creates anew for each test. The read tests set
// a state through the framework and inspect again, since a snapshot is returned by value. The
// drive cases act on one control, then compare the handler names the dialog recorded in calls and
// the check the control now shows. Item needs an id that the template has, because GetDlgItem
// gives null for others.
class ControlInspectionTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create()); }
    CWnd& Item(int id) { return *dialog_.GetDlgItem(id); }
    TestDialog dialog_;
};

struct ShownCase {
    int id;
    ControlKind kind;
    std::u16string text;
    bool tabStop;
    bool defaultButton;
    bool textCentred;
};

TEST_F(ControlInspectionTest, ReadsEachKindOfControlAsShown) {
    // Text is what the user sees: the label's window text is "Na&me:" and loses its mark, while
    // the raw label keeps the ampersand of "A&B". A new dialog has these controls enabled, visible
    // and unchecked, so the loop checks those three for each row and the table has no columns for
    // them.
    const ShownCase cases[] = {
        {kComboId, ControlKind::ComboBox, u"", true, false, false},
        {kLabelId, ControlKind::Label, u"Name:", false, false, false},
        {kRawLabelId, ControlKind::Label, u"A&B", false, false, true},
        {kGoId, ControlKind::PushButton, u"Go", true, false, false},
        {kAutoCheckId, ControlKind::CheckBox, u"Auto", true, false, false},
        {kManualCheckId, ControlKind::CheckBox, u"Manual", true, false, false},
        {kIconStaticId, ControlKind::Icon, u"", false, false, false},
        {IDOK, ControlKind::PushButton, u"OK", true, true, false},
        {IDCANCEL, ControlKind::PushButton, u"Cancel", true, false, false},
    };
    for (const ShownCase& c : cases) {
        // EXPECT failures let the loop go on, so the id in the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.id);
        const ShownControl shown = InspectControl(Item(c.id));
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.tabStop, c.tabStop);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        EXPECT_EQ(shown.textCentred, c.textCentred);
        EXPECT_TRUE(shown.enabled);
        EXPECT_TRUE(shown.visible);
        EXPECT_FALSE(shown.checked);
    }
    // Only combo boxes have a selection.
    EXPECT_EQ(InspectControl(Item(kGoId)).selection, -1);
}

TEST_F(ControlInspectionTest, FollowsTheStateTheProgramSets) {
    dialog_.m_combo.AddString(u"one");
    dialog_.m_combo.AddString(u"two");
    ShownControl combo = InspectControl(dialog_.m_combo);
    // Filling the list selects nothing: selection stays -1 and the text empty until SetCurSel.
    // Index 1 is then the second entry, so the text becomes "two".
    EXPECT_EQ(combo.items, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(combo.selection, -1);
    EXPECT_EQ(combo.text, u"");
    dialog_.m_combo.SetCurSel(1);
    combo = InspectControl(dialog_.m_combo);
    EXPECT_EQ(combo.selection, 1);
    EXPECT_EQ(combo.text, u"two");

    dialog_.m_manualCheck.SetCheck(BST_CHECKED);
    EXPECT_TRUE(InspectControl(dialog_.m_manualCheck).checked);

    CWnd& go = Item(kGoId);
    // A single ampersand marks a mnemonic and is not shown, a doubled one shows as one: "&Run &&
    // stop" reads "Run & stop".
    go.SetWindowText(u"&Run && stop");
    EXPECT_EQ(InspectControl(go).text, u"Run & stop");
    go.EnableWindow(FALSE);
    go.ShowWindow(SW_HIDE);
    EXPECT_FALSE(InspectControl(go).enabled);
    EXPECT_FALSE(InspectControl(go).visible);
}

TEST_F(ControlInspectionTest, WindowlessControlShowsNothing) {
    // The dialog has been created, but this member was not tied to a control, so the result must
    // be the empty one and not an error.
    const ShownControl shown = InspectControl(dialog_.m_unbound);
    EXPECT_EQ(shown.kind, ControlKind::None);
    EXPECT_EQ(shown.text, u"");
    EXPECT_FALSE(shown.enabled);
    EXPECT_FALSE(shown.visible);
    EXPECT_EQ(shown.clientPixels, CRect());
    EXPECT_EQ(GrabClientArea(dialog_.m_unbound).pixels.size(), 0u);
    // Driving it does nothing.
    Click(dialog_.m_unbound);
    PressKey(dialog_.m_unbound, Key::Space);
    ClickCloseBox(dialog_.m_unbound);
    // Both entries date from Create in SetUp. The list being unchanged shows that none of the
    // three calls reached a handler.
    EXPECT_EQ(dialog_.calls, (std::vector<std::string>{"DoDataExchange", "OnInitDialog"}));
}

// One action on one control. The expected calls are those the action itself adds, as the test
// clears the list first; checkedAfter is the state after a single action on an unchecked control.
// GoogleTest finds PrintTo and prints the name instead of the object's bytes.
struct DriveCase {
    const char* name;
    int id;
    bool useKey;  // Space instead of a mouse click
    bool disabled;
    std::vector<std::string> calls;
    bool checkedAfter;
    friend void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the created dialog and Item of the fixture with GetParam. SetUp runs again for each case,
// so a check or a disabled state does not carry over.
class ControlDriveTest : public ControlInspectionTest, public ::testing::WithParamInterface<DriveCase> {};

// A click or Space on a control does what the user's would: push buttons
// report it, the self-toggling check box toggles first, the plain one leaves
// its check to the program, and a disabled control takes neither.
TEST_P(ControlDriveTest, ReachesTheControlAsTheUsersWould) {
    const DriveCase& c = GetParam();
    CWnd& control = Item(c.id);
    if (c.disabled) control.EnableWindow(FALSE);
    // Create has already recorded DoDataExchange and OnInitDialog; without this they would stand
    // before the expected handler.
    dialog_.calls.clear();
    if (c.useKey) {
        PressKey(control, Key::Space);
    } else {
        Click(control);
    }
    EXPECT_EQ(dialog_.calls, c.calls);
    EXPECT_EQ(InspectControl(control).checked, c.checkedAfter);
    // None of the cases uses OK or Cancel, so the dialog must still be open afterwards.
    EXPECT_FALSE(dialog_.HasEnded());
}

// The manual box expects its handler to run and its check to stay false, where the automatic one
// expects true. The names become part of the test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlDriveTest,
    ::testing::Values(DriveCase{"ClickPushButton", kGoId, false, false, {"OnGo"}, false},
                      DriveCase{"SpacePushButton", kGoId, true, false, {"OnGo"}, false},
                      DriveCase{"ClickAutoCheck", kAutoCheckId, false, false, {"OnAutoCheck"}, true},
                      DriveCase{"SpaceAutoCheck", kAutoCheckId, true, false, {"OnAutoCheck"}, true},
                      DriveCase{"ClickManualCheck", kManualCheckId, false, false, {"OnManualCheck"}, false},
                      DriveCase{"ClickDisabledButton", kGoId, false, true, {}, false},
                      DriveCase{"SpaceDisabledCheck", kAutoCheckId, true, true, {}, false}),
    [](const ::testing::TestParamInfo<DriveCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrum::testing
