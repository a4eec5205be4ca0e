// Building a dialog from its template: controls, binding, placement.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

using DialogLayoutTest = UiTest;

TEST_F(DialogLayoutTest, ExchangeRunsBeforeInitialisationAndBindsMembers) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"DoDataExchange", "OnInitDialog"}));

    // A bound member is what GetDlgItem gives; other controls get a wrapper.
    EXPECT_EQ(dialog.GetDlgItem(kComboId), &dialog.m_combo);
    EXPECT_EQ(dialog.GetDlgItem(kAutoCheckId), &dialog.m_autoCheck);
    CWnd* go = dialog.GetDlgItem(kGoId);
    ASSERT_NE(go, nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(go), nullptr);
    EXPECT_EQ(go->GetDlgCtrlID(), kGoId);
    EXPECT_EQ(go->GetWindowText(), u"Go");
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
    EXPECT_FALSE(dialog.m_unbound.HasWindow());

    EXPECT_EQ(dialog.GetWindowText(), u"Test dialog");
    EXPECT_EQ(WidgetOf(dialog)->windowTitle(), QStringLiteral("Test dialog"));
}

TEST_F(DialogLayoutTest, ControlsSitWhereTheTemplateSaysInTheDialogFontsUnits) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());

    // "MS Shell Dlg" 8 pt is the default sans face at 8 pt; a dialog unit is
    // a quarter of its average character width and an eighth of its height.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    const int baseX =
        (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    CRect unit(0, 0, 4, 8);
    dialog.MapDialogRect(&unit);
    EXPECT_EQ(unit, CRect(0, 0, baseX, metrics.height()));

    CRect expectedClient(0, 0, TestTemplate().cx, TestTemplate().cy);
    dialog.MapDialogRect(&expectedClient);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client, expectedClient);

    for (const DialogItemTemplate& item : TestTemplate().items) {
        SCOPED_TRACE(item.id);
        CRect expected(item.x, item.y, item.x + item.cx, item.y + item.cy);
        dialog.MapDialogRect(&expected);
        const CWnd* control = dialog.GetDlgItem(item.id);
        ASSERT_NE(control, nullptr);
        const CRect actual = ClientRectOf(dialog, *control);
        if (item.controlClass == ControlClass::ComboBox) {
            // The template's height includes the opened list.
            EXPECT_EQ(actual.left, expected.left);
            EXPECT_EQ(actual.top, expected.top);
            EXPECT_EQ(actual.Width(), expected.Width());
            EXPECT_LT(actual.Height(), expected.Height());
            CRect dropped;
            static_cast<const CComboBox*>(control)->GetDroppedControlRect(&dropped);
            dialog.ScreenToClient(&dropped);
            EXPECT_EQ(dropped, expected);
        } else if ((item.style & SS_TYPEMASK) == SS_ICON && item.controlClass == ControlClass::Static) {
            // An icon static takes its icon's size.
            EXPECT_EQ(actual, CRect(expected.left, expected.top, expected.left + 32, expected.top + 32));
        } else {
            EXPECT_EQ(actual, expected);
        }
    }
}

TEST_F(DialogLayoutTest, StaticsHideMnemonicMarksUnlessTheyShowAmpersandsAsTyped) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const auto* label = qobject_cast<QLabel*>(WidgetOf(*dialog.GetDlgItem(kLabelId)));
    const auto* raw = qobject_cast<QLabel*>(WidgetOf(*dialog.GetDlgItem(kRawLabelId)));
    ASSERT_TRUE(label && raw);
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
    EXPECT_EQ(dialog.GetDlgItem(kLabelId)->GetWindowText(), u"Na&me:");
    EXPECT_EQ(raw->text(), QStringLiteral("A&B"));

    dialog.m_label.SetWindowText(u"&&Save && &quit");
    EXPECT_EQ(label->text(), QStringLiteral("&Save & quit"));
}

TEST_F(DialogLayoutTest, MissingTemplateBuildsNothing) {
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
    EXPECT_FALSE(dialog.m_combo.HasWindow());
    EXPECT_EQ(dialog.m_combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(dialog.GetDlgItem(kGoId), nullptr);
    dialog.DestroyWindow();  // a second time is harmless
}

TEST_F(DialogLayoutTest, ResourcesLoadByIdAndMissingOnesAreReported) {
    std::u16string text = u"stale";
    EXPECT_TRUE(LoadStringResource(kTestStringId, &text));
    EXPECT_EQ(text, u"&Extra");
    EXPECT_FALSE(LoadStringResource(kTestStringId + 1, &text));
    EXPECT_EQ(text, u"");

    const HICON icon = LoadIconResource(kTestIconId);
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconResource(kTestIconId), icon);
    EXPECT_EQ(LoadIconResource(kTestIconId + 1), nullptr);

    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

}  // namespace
}  // namespace kestrum::testing
