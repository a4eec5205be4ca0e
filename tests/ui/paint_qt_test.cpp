// Window icons on Qt: the toolkit window carries the icon the dialog sets.
#include <QIcon>
#include <QWidget>

#include "platform/ui/window_impl_qt.h"
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

using PaintQtTest = UiTest;

TEST_F(PaintQtTest, SetIconGivesTheToolkitWindowItsIcon) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const HICON icon = LoadIconResource(kTestIconId);
    dialog.SetIcon(icon, TRUE);
    dialog.SetIcon(icon, FALSE);
    dialog.SetIcon(nullptr, TRUE);  // the small icon still stands
    EXPECT_FALSE(kestrum_ui::WidgetOf(dialog)->windowIcon().isNull());
}

}  // namespace
}  // namespace kestrum::testing
