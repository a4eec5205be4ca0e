#include "support/playout_fixture.h"

#include "platform/kernel/thread.h"

namespace kestrum::testing {

vo::OutputEntry UnusableEntry(std::int32_t state, std::int32_t kind) {
    vo::OutputEntry entry = PresetEntry("1080i50");
    entry.info.state = state;
    entry.info.kind = kind;
    return entry;
}

void PlayoutTest::TearDown() {
    KestrumDialogTest::TearDown();
    WorkerThread::FailStartsForTesting(false);
}

void PlayoutTest::UseSteppedClockFrom(std::uint64_t position) {
    vo::Settings settings = vo::CurrentSettings();
    settings.clock = vo::ClockKind::kStepped;
    settings.startPosition = position;
    settings.quiet = true;
    vo::SetSettings(settings);
}

void PlayoutTest::Prepare(std::vector<vo::OutputEntry> entries, std::uint64_t position) {
    UseSteppedClockFrom(position);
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
