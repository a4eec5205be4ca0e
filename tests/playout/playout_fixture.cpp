/*
 * Puts the dialog on the virtual output with a clock that moves only when a test steps it. One
 * environment holds the toolkit session for the whole program, while each test resets the virtual
 * output before and after itself. Entries have to be set before the dialog is created, because
 * creating it discovers them; Prepare then starts everything but the worker and clears the
 * recorded calls, so a test sees only its own.
 */
#include "playout_fixture.h"

#include "platform/kernel/thread.h"
#include "res/kestrum_resources.h"

namespace kestrum::testing {

namespace {
int g_argc = 1;
char g_program[] = "kestrum_playout_tests";
// Ends in a null pointer, as the argument list of main does.
char* g_argv[] = {g_program, nullptr};
}  // namespace

void UiEnvironment::SetUp() {
    session_ = std::make_unique<kestrum_ui::UiSession>(g_argc, g_argv);
    SetResourceTable(&KestrumResourceTable());
}

void UiEnvironment::TearDown() { session_.reset(); }

vo::OutputEntry PresetEntry(const char* name) {
    auto entry = vo::Preset(name);
    // Does not end the test, so an unknown name is reported and a default entry returned.
    EXPECT_TRUE(entry.has_value()) << name;
    return entry.value_or(vo::OutputEntry{});
}

vo::OutputEntry UnusableEntry(std::int32_t state, std::int32_t kind) {
    vo::OutputEntry entry = PresetEntry("1080i50");
    entry.info.state = state;
    entry.info.kind = kind;
    return entry;
}

void PlayoutTest::SetUp() {
    vo::Reset();
    vo::SetQuiet(true);
    vo::SetClock(vo::ClockKind::kStepped);
    // The hook holds a pointer to this fixture, so TearDown must remove it before the fixture goes
    // away.
    SetMessageBoxHookForTesting([this](const char16_t* text, const char16_t*, UINT) {
        messageBoxes_.emplace_back(text);
        return IDOK;
    });
}

void PlayoutTest::TearDown() {
    if (dialog_) {
        dialog_->StopPlayout();
        dialog_->DestroyWindow();
        dialog_.reset();
    }
    SetMessageBoxHookForTesting(nullptr);
    WorkerThread::FailStartsForTesting(false);
    vo::Reset();
}

void PlayoutTest::OpenDialog(std::vector<vo::OutputEntry> entries) {
    vo::SetEntries(std::move(entries));
    dialog_ = std::make_unique<CKestrumDlg>();
    dialog_->Create();
}

void PlayoutTest::Prepare(std::vector<vo::OutputEntry> entries, std::uint64_t position) {
    vo::Settings settings = vo::CurrentSettings();
    settings.clock = vo::ClockKind::kStepped;
    settings.startPosition = position;
    settings.quiet = true;
    vo::SetSettings(settings);
    OpenDialog(std::move(entries));
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    output_ = vo::LatestOutput();
    ASSERT_TRUE(output_);
    output_.ClearCalls();
}

std::vector<vo::Operation> PlayoutTest::Operations() const {
    std::vector<vo::Operation> operations;
    for (const auto& call : output_.Calls()) operations.push_back(call.operation);
    return operations;
}

}  // namespace kestrum::testing
