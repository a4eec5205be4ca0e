// Shared set-up of the framework tests: the test resources, and hooks that
// are cleared after every test. Controls are read and driven through the
// backend-neutral inspection, so these suites run on every backend.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/control_inspection.h"
#include "platform/ui/dialog_framework.h"
#include "platform/ui/ui_session.h"
#include "test_dialog.h"

namespace kestrum::testing {

using kestrum_ui::Click;
using kestrum_ui::ClickCloseBox;
using kestrum_ui::ControlKind;
using kestrum_ui::GrabClientArea;
using kestrum_ui::InspectControl;
using kestrum_ui::Key;
using kestrum_ui::PressKey;
using kestrum_ui::ShownControl;

class UiTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetModalHookForTesting(nullptr);
        SetMessageBoxHookForTesting(nullptr);
        SetDrawIconHookForTesting(nullptr);
    }

    TestResources resources_;
};

// The control's rectangle in its dialog's client pixels, as the framework
// reports it.
inline CRect ClientRectOf(const CWnd& dialog, const CWnd& control) {
    CRect rect;
    control.GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

}  // namespace kestrum::testing
