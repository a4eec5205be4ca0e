// A dialog on the virtual output library, for driving discovery, start, stop
// and the frame pump step by step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/kestrum_dlg.h"
#include "outputs/virtual/virtual_device.h"
#include "platform/ui/ui_session.h"

namespace kestrum::testing {

namespace vo = kestrum::virtual_output;

// The toolkit's application object for the whole test program.
class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<kestrum_ui::UiSession> session_;
};

// A usable video renderer in one of the library's named formats.
vo::OutputEntry PresetEntry(const char* name);
vo::OutputEntry UnusableEntry(std::int32_t state, std::int32_t kind);

class PlayoutTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lists `entries`, creates the dialog (which discovers them) and answers
    // the message box, if any, with OK.
    void OpenDialog(std::vector<vo::OutputEntry> entries);
    // Stepped clock from `position`; everything but the worker is started.
    void Prepare(std::vector<vo::OutputEntry> entries, std::uint64_t position = 1000);

    std::vector<vo::Operation> Operations() const;
    std::u16string StatusText() const { return dialog_->m_statusText.GetWindowText(); }

    std::unique_ptr<CKestrumDlg> dialog_;
    vo::OpenedOutput output_;
    std::vector<std::u16string> messageBoxes_;
};

}  // namespace kestrum::testing
