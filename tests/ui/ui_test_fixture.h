// Shared set-up of the framework tests: the test resources, and hooks that
// are cleared after every test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/dialog_framework.h"
#include "platform/ui/ui_session.h"
#include "platform/ui/window_impl_qt.h"
#include "test_dialog.h"

namespace kestrum::testing {

class UiTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetModalHookForTesting(nullptr);
        SetMessageBoxHookForTesting(nullptr);
        SetDrawIconHookForTesting(nullptr);
    }

    TestResources resources_;
};

inline QWidget* WidgetOf(const CWnd& window) { return kestrum_ui::WidgetOf(window); }

inline void PressKey(CWnd& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(WidgetOf(window), &press);
}

// The control's rectangle in its dialog's client pixels.
inline CRect ClientRectOf(const CWnd& dialog, const CWnd& control) {
    CRect rect;
    control.GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

}  // namespace kestrum::testing
