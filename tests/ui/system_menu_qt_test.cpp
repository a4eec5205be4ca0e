// The system menu as Qt shows it: a popup menu built from the window's
// entries, opened by Alt+Space whatever has the focus.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/window_impl_qt.h"
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

class SystemMenuQtTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create()); }
    TestDialog dialog_;
};

// The menu the user sees holds the same entries; choosing one sends its id
// as a system command once the menu has closed.
TEST_F(SystemMenuQtTest, ShownMenuSendsTheChosenEntryAsSystemCommand) {
    dialog_.GetSystemMenu(FALSE)->AppendMenu(MF_SEPARATOR);
    dialog_.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, 0x10, u"&About...");
    const std::unique_ptr<QMenu> shown(kestrum_ui::BuildSystemMenu(dialog_, *kestrum_ui::WidgetOf(dialog_)));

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
TEST_F(SystemMenuQtTest, AltSpaceOpensTheSystemMenuWhateverHasTheFocus) {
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
        PressKey(*c.focused, Key::Space, /*alt=*/true);  // press and release
        EXPECT_EQ(shownMenu, "&Move");
        kestrum_ui::UiSession::ProcessEvents();
        EXPECT_EQ(dialog_.calls, std::vector<std::string>{}) << "the key reached the control";
        EXPECT_EQ(dialog_.m_autoCheck.GetCheck(), autoCheck);
        EXPECT_EQ(InspectControl(dialog_.m_autoCheck).checked, autoCheck == BST_CHECKED);
        EXPECT_FALSE(qobject_cast<QComboBox*>(kestrum_ui::WidgetOf(dialog_.m_combo))->view()->isVisible());
    }
}

}  // namespace
}  // namespace kestrum::testing
