// The system menu: the platform's entries, the program's additions, and the
// commands its entries send.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "platform/ui/dialog_impl_qt.h"
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

struct Entry {
    UINT id;
    std::u16string text;
    bool separator;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> EntriesOf(const CMenu& menu) {
    std::vector<Entry> entries;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        entries.push_back({menu.GetMenuItemID(i), menu.GetMenuItemText(i), menu.IsSeparator(i)});
    }
    return entries;
}

const std::vector<Entry> kDefaultEntries = {
    {SC_MOVE, u"&Move", false},
    {0, u"", true},
    {SC_CLOSE, u"&Close\tAlt+F4", false},
};

class SystemMenuTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create()); }
    TestDialog dialog_;
};

TEST_F(SystemMenuTest, DialogWithoutMinimiseOrMaximiseOffersMoveAndClose) {
    CMenu* menu = dialog_.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(EntriesOf(*menu), kDefaultEntries);
}

TEST_F(SystemMenuTest, WindowWithoutSystemMenuStyleHasNone) {
    TestDialog plain(kPlainDialogId);
    ASSERT_TRUE(plain.Create());
    EXPECT_EQ(plain.GetSystemMenu(FALSE), nullptr);
}

TEST_F(SystemMenuTest, AppendedEntriesFollowAndRevertRestoresTheDefaults) {
    CMenu* menu = dialog_.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, 0x10, u"&About..."));
    EXPECT_FALSE(menu->AppendMenu(MF_STRING, 0x20, nullptr));
    std::vector<Entry> expected = kDefaultEntries;
    expected.push_back({0, u"", true});
    expected.push_back({0x10, u"&About...", false});
    EXPECT_EQ(EntriesOf(*menu), expected);

    EXPECT_EQ(dialog_.GetSystemMenu(TRUE), nullptr);
    EXPECT_EQ(EntriesOf(*dialog_.GetSystemMenu(FALSE)), kDefaultEntries);
}

// The menu the user sees holds the same entries; choosing one sends its id
// as a system command once the menu has closed.
TEST_F(SystemMenuTest, ShownMenuSendsTheChosenEntryAsSystemCommand) {
    dialog_.GetSystemMenu(FALSE)->AppendMenu(MF_SEPARATOR);
    dialog_.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, 0x10, u"&About...");
    const std::unique_ptr<QMenu> shown(kestrum_ui::BuildSystemMenu(dialog_, *WidgetOf(dialog_)));

    QStringList texts;
    QAction* about = nullptr;
    for (QAction* action : shown->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->data().toUInt() == 0x10) about = action;
    }
    EXPECT_EQ(texts, (QStringList{"&Move", "-", "&Close\tAlt+F4", "-", "&About..."}));
    ASSERT_NE(about, nullptr);

    about->trigger();
    EXPECT_NE(dialog_.calls.back(), "OnSysCommand 16");  // not while the menu is up
    kestrum_ui::UiSession::ProcessEvents();
    EXPECT_EQ(dialog_.calls.back(), "OnSysCommand 16");
    EXPECT_FALSE(dialog_.HasEnded());
}

// Alt+Space opens the system menu whichever control has the focus: the
// focused control must not take the key first (a button would press itself,
// a combo box would open its list).
TEST_F(SystemMenuTest, AltSpaceOpensTheSystemMenuWhateverHasTheFocus) {
    struct Case {
        const char* label;
        CWnd* focused;
    } const cases[] = {
        {"the dialog", &dialog_},
        {"a push button", dialog_.GetDlgItem(kGoId)},
        {"a combo box", &dialog_.m_combo},
        {"a check box", &dialog_.m_autoCheck},
    };
    dialog_.m_combo.AddString(u"one");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialog_.calls.clear();
        const int autoCheck = dialog_.m_autoCheck.GetCheck();
        QString shownMenu;
        // The menu runs its own loop; close it as soon as it is up.
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                if (auto* menu = qobject_cast<QMenu*>(popup)) shownMenu = menu->actions().value(0)->text();
                popup->close();
            }
        });
        PressKey(*c.focused, Qt::Key_Space, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier);
        QApplication::sendEvent(WidgetOf(*c.focused), &release);
        EXPECT_EQ(shownMenu, "&Move");
        kestrum_ui::UiSession::ProcessEvents();
        EXPECT_EQ(dialog_.calls, std::vector<std::string>{}) << "the key reached the control";
        EXPECT_EQ(dialog_.m_autoCheck.GetCheck(), autoCheck);
        EXPECT_FALSE(qobject_cast<QComboBox*>(WidgetOf(dialog_.m_combo))->view()->isVisible());
    }
}

}  // namespace
}  // namespace kestrum::testing
