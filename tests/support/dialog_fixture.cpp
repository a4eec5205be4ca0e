/*
 * Runs each dialog test against a freshly reset virtual output library and puts the shared state
 * back afterwards. SetUp installs the resources, a stepped clock and a message box hook before a
 * test lists its outputs and creates the dialog. Closing stops playout before the window and the
 * object go.
 */
#include "support/dialog_fixture.h"

#include "res/kestrum_resources.h"

namespace kestrum::testing {

vo::OutputEntry PresetEntry(const char* name) {
    auto entry = vo::Preset(name);
    EXPECT_TRUE(entry.has_value()) << name;
    // EXPECT_TRUE does not end the function, so an unknown name still needs an entry to return.
    return entry.value_or(vo::OutputEntry{});
}

vo::OutputEntry NamedEntry(const char* preset, const char* primary, const char* secondary) {
    vo::OutputEntry result = PresetEntry(preset);
    vo::SetPrimaryName(result.info, primary);
    vo::SetSecondaryName(result.info, secondary);
    return result;
}

void KestrumDialogTest::SetUp() {
    SetResourceTable(&KestrumResourceTable());
    vo::Reset();
    vo::SetQuiet(true);
    vo::SetClock(vo::ClockKind::kStepped);
    // The hook records the text and answers IDOK at once, so no box waits for a user.
    SetMessageBoxHookForTesting([this](const char16_t* text, const char16_t*, UINT) {
        messageBoxes_.emplace_back(text);
        return IDOK;
    });
}

void KestrumDialogTest::CloseDialog() {
    // TearDown also comes here after a test has closed the dialog itself.
    if (!dialog_) return;
    dialog_->StopPlayout();
    dialog_->DestroyWindow();
    dialog_.reset();
}

void KestrumDialogTest::TearDown() {
    CloseDialog();
    // The hooks are global and may capture the fixture, so they must not outlast it.
    SetModalHookForTesting(nullptr);
    SetMessageBoxHookForTesting(nullptr);
    SetDrawIconHookForTesting(nullptr);
    vo::Reset();
}

void KestrumDialogTest::OpenDialog(std::vector<vo::OutputEntry> entries) {
    vo::SetEntries(std::move(entries));
    dialog_ = std::make_unique<CKestrumDlg>();
    created_ = dialog_->Create();
}

void KestrumDialogTest::ExpectNothingHeld() const {
    EXPECT_FALSE(State().m_worker.HoldsThread());
    EXPECT_FALSE(State().m_output);
    EXPECT_FALSE(State().m_vbi);
    EXPECT_FALSE(State().m_videoBuffer);
    EXPECT_FALSE(State().m_toneBuffer);
    EXPECT_FALSE(State().m_frameEvent);
}

void KestrumDialogTest::OpenWithTwoOutputs() {
    OpenDialog({NamedEntry("1080i50", "Alpha", "one"), NamedEntry("720p59.94", "Beta", "two")});
    ASSERT_TRUE(created_);
}

}  // namespace kestrum::testing
