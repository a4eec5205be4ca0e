// The main dialog's controls on Qt: those the operator works with take the
// focus from both Tab and the mouse; labels never take it.
#include <QWidget>

#include "support/dialog_fixture.h"
#include "platform/ui/window_impl_qt.h"
#include "res/resource.h"

namespace kestrum::testing {
namespace {

using StartupQtTest = KestrumDialogTest;

TEST_F(StartupQtTest, OperatorControlsTakeStrongFocusAndLabelsNone) {
    OpenWithTwoOutputs();
    const std::pair<int, Qt::FocusPolicy> policies[] = {
        {IDC_OUTPUT, Qt::StrongFocus},     {IDC_DELAY, Qt::StrongFocus},       {IDC_START, Qt::StrongFocus},
        {IDC_STOP, Qt::StrongFocus},       {IDC_VIDEO_10BIT, Qt::StrongFocus}, {IDC_VBI_10BIT, Qt::StrongFocus},
        {IDC_STATIC, Qt::NoFocus},         {IDC_DELAY_FRAMES, Qt::NoFocus},    {IDC_STATUS, Qt::NoFocus},
    };
    for (const auto& [id, policy] : policies) {
        SCOPED_TRACE(id);
        const QWidget* widget = kestrum_ui::WidgetOf(Item(id));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->focusPolicy(), policy);
    }
}

}  // namespace
}  // namespace kestrum::testing
