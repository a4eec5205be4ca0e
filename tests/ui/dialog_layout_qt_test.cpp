// Dialog units on Qt: the dialog font is the system's sans face.
#include <QFontDatabase>
#include <QFontMetrics>

#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

using DialogLayoutQtTest = UiTest;

TEST_F(DialogLayoutQtTest, DialogUnitsComeFromTheDefaultSansFaceAtTheTemplatesSize) {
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
}

}  // namespace
}  // namespace kestrum::testing
