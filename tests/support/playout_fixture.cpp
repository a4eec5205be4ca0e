/*
 * Brings the dialog to the point where playout is prepared, then lets a test look at the calls and
 * queued frames of the virtual output. Prepare sets the clock, opens the dialog, prepares playout
 * and keeps a handle to the latest output, which the query methods read; they need Prepare to have
 * succeeded.
 */
#include "support/playout_fixture.h"

#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace kestrum::testing {

vo::OutputEntry UnusableEntry(std::int32_t state, std::int32_t kind) {
    // Starts from a usable preset, so state and kind are all that can make the entry unusable.
    vo::OutputEntry entry = PresetEntry("1080i50");
    entry.info.state = state;
    entry.info.kind = kind;
    return entry;
}

std::vector<vo::CallRecord> CallsOf(const std::vector<vo::CallRecord>& calls, vo::Operation operation) {
    std::vector<vo::CallRecord> found;
    for (const auto& call : calls)
        if (call.operation == operation) found.push_back(call);
    return found;
}

bool WaitUntil(const std::function<bool()>& condition, const char* what, double limitSeconds) {
    const std::int64_t limitNs = static_cast<std::int64_t>(limitSeconds * 1e9);
    const std::int64_t startNs = MonotonicNowNs();
    // The condition is tested before the time, so one that already holds returns without sleeping.
    while (!condition()) {
        if (MonotonicNowNs() - startNs > limitNs) {
            ADD_FAILURE() << "waited " << limitSeconds << " s in vain for: " << what;
            return false;
        }
        Sleep(1);
    }
    return true;
}

void PlayoutTest::TearDown() {
    KestrumDialogTest::TearDown();
    WorkerThread::FailStartsForTesting(false);
}

void PlayoutTest::UseClockFrom(vo::ClockKind clock, std::uint64_t position) {
    // Changes a copy of the current settings, so the fields not named here keep their values.
    vo::Settings settings = vo::CurrentSettings();
    settings.clock = clock;
    settings.startPosition = position;
    settings.quiet = true;
    vo::SetSettings(settings);
}

void PlayoutTest::Prepare(std::vector<vo::OutputEntry> entries, std::uint64_t position) {
    // The clock applies to outputs opened later, so it has to be set before the dialog opens.
    UseSteppedClockFrom(position);
    OpenDialog(std::move(entries));
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    output_ = vo::LatestOutput();
    ASSERT_TRUE(output_);
    // Drops the calls made during preparation, so Operations() starts with the test's own.
    output_.ClearCalls();
}

std::vector<vo::Operation> PlayoutTest::Operations() const {
    std::vector<vo::Operation> operations;
    for (const auto& call : output_.Calls()) operations.push_back(call.operation);
    return operations;
}

bool PlayoutTest::FilledToTheDelay() const {
    const auto queued = output_.QueuedPositions();
    // With the output at 1000 and a delay of 5, the last queued position must be 1005.
    return !queued.empty() &&
           queued.back() == output_.Position() + static_cast<std::uint64_t>(State().m_delayFrames);
}

}  // namespace kestrum::testing
