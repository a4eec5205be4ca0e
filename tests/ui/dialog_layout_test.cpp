// Building a dialog from its template: controls, binding, placement.
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

using DialogLayoutTest = UiTest;

// Follows a dialog from its template to its windows: Create runs the data exchange, which binds
// members to controls, and then OnInitDialog. Placement is tested by converting the template's
// units with MapDialogRect and comparing the result with the framework's rectangles and with
// InspectControl, so the tests hold for whatever size the dialog font has. The rest covers the
// text statics show, a template that does not exist, the state after DestroyWindow, and strings
// and icons loaded by id.
TEST_F(DialogLayoutTest, ExchangeRunsBeforeInitialisationAndBindsMembers) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"DoDataExchange", "OnInitDialog"}));

    // A bound member is what GetDlgItem gives; other controls get a wrapper.
    EXPECT_EQ(dialog.GetDlgItem(kComboId), &dialog.m_combo);
    EXPECT_EQ(dialog.GetDlgItem(kAutoCheckId), &dialog.m_autoCheck);
    CWnd* go = dialog.GetDlgItem(kGoId);
    ASSERT_NE(go, nullptr);
    // The wrapper made for an unbound control has the class that fits its kind, so code may cast
    // the result of GetDlgItem to CButton.
    EXPECT_NE(dynamic_cast<CButton*>(go), nullptr);
    EXPECT_EQ(go->GetDlgCtrlID(), kGoId);
    EXPECT_EQ(go->GetWindowText(), u"Go");
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
    EXPECT_FALSE(dialog.m_unbound.HasWindow());

    EXPECT_EQ(dialog.GetWindowText(), u"Test dialog");
    const ShownControl shown = InspectControl(dialog);
    EXPECT_EQ(shown.kind, ControlKind::Dialog);
    EXPECT_EQ(shown.text, u"Test dialog");
}

TEST_F(DialogLayoutTest, ControlsSitWhereTheTemplateSaysInTheDialogFontsUnits) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());

    CRect expectedClient(0, 0, TestTemplate().cx, TestTemplate().cy);
    // MapDialogRect converts in place, from dialog units to pixels. The result equals the client
    // area, so the template's size does not include the title bar and borders.
    dialog.MapDialogRect(&expectedClient);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client, expectedClient);
    const ShownControl shownDialog = InspectControl(dialog);
    EXPECT_EQ(shownDialog.clientPixels, expectedClient);
    EXPECT_EQ(shownDialog.dialogUnits, CRect(0, 0, TestTemplate().cx, TestTemplate().cy));

    for (const DialogItemTemplate& item : TestTemplate().items) {
        SCOPED_TRACE(item.id);
        const CRect units(item.x, item.y, item.x + item.cx, item.y + item.cy);
        // The conversion overwrites its argument, so units keeps the template's numbers for the
        // dialogUnits checks. Right and bottom are sums: an x of 10 and a cx of 40 give a left of
        // 10 and a right of 50.
        CRect expected = units;
        dialog.MapDialogRect(&expected);
        const CWnd* control = dialog.GetDlgItem(item.id);
        ASSERT_NE(control, nullptr);
        const ShownControl shown = InspectControl(*control);
        const CRect actual = shown.clientPixels;
        EXPECT_EQ(ClientRectOf(dialog, *control), actual);  // the framework reports what is shown
        // Combo boxes and icons are not placed by the plain rule, so they have branches of their
        // own. The icon branch also asks for a static, because the low style bits depend on the
        // class: in Win32, SS_ICON and BS_AUTOCHECKBOX are both 3.
        if (item.controlClass == ControlClass::ComboBox) {
            // The template's height includes the opened list.
            EXPECT_EQ(actual.left, expected.left);
            EXPECT_EQ(actual.top, expected.top);
            EXPECT_EQ(actual.Width(), expected.Width());
            EXPECT_LT(actual.Height(), expected.Height());
            EXPECT_EQ(shown.dialogUnits.left, units.left);
            EXPECT_EQ(shown.dialogUnits.top, units.top);
            EXPECT_EQ(shown.dialogUnits.Width(), units.Width());
            EXPECT_LT(shown.dialogUnits.Height(), units.Height());
            // The closed box is lower than the template says, but box and list together must fill
            // the template's rectangle. The dropped rectangle comes in screen coordinates and has
            // to be moved to the dialog's before the comparison. The cast relies on the
            // controlClass test above.
            CRect dropped;
            static_cast<const CComboBox*>(control)->GetDroppedControlRect(&dropped);
            dialog.ScreenToClient(&dropped);
            EXPECT_EQ(dropped, expected);
        } else if ((item.style & SS_TYPEMASK) == SS_ICON && item.controlClass == ControlClass::Static) {
            // An icon static takes its icon's size.
            EXPECT_EQ(actual, CRect(expected.left, expected.top, expected.left + 32, expected.top + 32));
        } else {
            EXPECT_EQ(actual, expected);
            // The units reported back must equal the template's exactly, without a rounding
            // difference from the pixels.
            EXPECT_EQ(shown.dialogUnits, units);
        }
    }
}

TEST_F(DialogLayoutTest, StaticsHideMnemonicMarksUnlessTheyShowAmpersandsAsTyped) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const CWnd& label = *dialog.GetDlgItem(kLabelId);
    const CWnd& raw = *dialog.GetDlgItem(kRawLabelId);
    ASSERT_EQ(InspectControl(label).kind, ControlKind::Label);
    ASSERT_EQ(InspectControl(raw).kind, ControlKind::Label);
    EXPECT_EQ(InspectControl(label).text, u"Name:");
    // The program still reads the text as it was set, mark included; dropping the mark concerns
    // just what is shown.
    EXPECT_EQ(label.GetWindowText(), u"Na&me:");
    EXPECT_EQ(InspectControl(raw).text, u"A&B");

    // Read from the left, each pair becomes one ampersand and a single one disappears: "&&Save &&
    // &quit" shows as "&Save & quit". Set through the bound member and read through the GetDlgItem
    // reference, both being the same control.
    dialog.m_label.SetWindowText(u"&&Save && &quit");
    EXPECT_EQ(InspectControl(label).text, u"&Save & quit");
}

TEST_F(DialogLayoutTest, MissingTemplateBuildsNothing) {
    // The argument is a template id that has no template. Create must fail before the data
    // exchange and OnInitDialog, hence the empty calls, and DoModal reports the failure as -1.
    TestDialog dialog(12345);
    EXPECT_FALSE(dialog.Create());
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(dialog.calls.empty());
}

TEST_F(DialogLayoutTest, DestroyingTheWindowLeavesMembersWithoutWindow) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.HasWindow());
    // Members lose their windows along with the dialog and then behave like ones that were not
    // bound: GetCurSel answers CB_ERR instead of reaching for a window that is gone.
    EXPECT_FALSE(dialog.m_combo.HasWindow());
    EXPECT_EQ(dialog.m_combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(dialog.GetDlgItem(kGoId), nullptr);
    dialog.DestroyWindow();  // a second time is harmless
}

TEST_F(DialogLayoutTest, ResourcesLoadByIdAndMissingOnesAreReported) {
    // The first load replaces "stale". The failed one must empty the string, so a caller that
    // ignores the result does not go on with "&Extra".
    std::u16string text = u"stale";
    EXPECT_TRUE(LoadStringResource(kTestStringId, &text));
    EXPECT_EQ(text, u"&Extra");
    EXPECT_FALSE(LoadStringResource(kTestStringId + 1, &text));
    EXPECT_EQ(text, u"");

    const HICON icon = LoadIconResource(kTestIconId);
    EXPECT_NE(icon, nullptr);
    // Loading the same id twice gives the same handle, so icons can be compared by handle.
    EXPECT_EQ(LoadIconResource(kTestIconId), icon);
    EXPECT_EQ(LoadIconResource(kTestIconId + 1), nullptr);

    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

}  // namespace
}  // namespace kestrum::testing
