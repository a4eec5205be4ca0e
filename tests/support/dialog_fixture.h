// The real control dialog on the virtual output library, built without a
// modal loop so a test can operate it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/kestrum_dlg.h"
#include "support/dialog_state.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::testing {

namespace vo = kestrum::virtual_output;

// A usable video renderer in one of the library's named formats.
vo::OutputEntry PresetEntry(const char* name);
// The same, shown as "<primary> <secondary>".
vo::OutputEntry NamedEntry(const char* preset, const char* primary, const char* secondary);

class KestrumDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lists `entries`, then builds and initialises the dialog.
    void OpenDialog(std::vector<vo::OutputEntry> entries);
    // Stops any playout and destroys the dialog, so a table's next case
    // starts afresh.
    void CloseDialog();
    // Two usable outputs: "Alpha one" (1080i50) and "Beta two" (720p59.94).
    void OpenWithTwoOutputs();

    // The dialog's private controls and playout state.
    KestrumDlgState State() const { return KestrumDlgState(*dialog_); }
    // No worker, no output references, no buffers and no event are held.
    void ExpectNothingHeld() const;

    CWnd& Item(int id) { return *dialog_->GetDlgItem(id); }
    void Click(int id) { Item(id).SendMessage(BM_CLICK); }

    std::unique_ptr<CKestrumDlg> dialog_;
    BOOL created_ = FALSE;
    std::vector<std::u16string> messageBoxes_;
};

}  // namespace kestrum::testing
