// The dialog on the stepped virtual output, with everything but the worker
// started, so a test drives the frame pump step by step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/dialog_fixture.h"

namespace kestrum::testing {

// A 1080i50 entry with the given state and kind.
vo::OutputEntry UnusableEntry(std::int32_t state, std::int32_t kind);

// The calls of one operation among `calls`, in their order.
std::vector<vo::CallRecord> CallsOf(const std::vector<vo::CallRecord>& calls, vo::Operation operation);

// Polls `condition` every millisecond for at most `limitSeconds`; false (and a
// test failure naming `what`) when it never held.
bool WaitUntil(const std::function<bool()>& condition, const char* what, double limitSeconds = 20.0);

class PlayoutTest : public KestrumDialogTest {
protected:
    void TearDown() override;

    // Outputs opened from now on run `clock` from `position`.
    static void UseClockFrom(vo::ClockKind clock, std::uint64_t position);
    static void UseSteppedClockFrom(std::uint64_t position) { UseClockFrom(vo::ClockKind::kStepped, position); }
    // Stepped clock from `position`; everything but the worker is started.
    void Prepare(std::vector<vo::OutputEntry> entries, std::uint64_t position = 1000);

    std::vector<vo::Operation> Operations() const;
    std::u16string StatusText() const { return State().m_statusText.GetWindowText(); }
    // A running worker has filled every frame up to the delay ahead of the
    // output's position.
    bool FilledToTheDelay() const;

    vo::OpenedOutput output_;
};

}  // namespace kestrum::testing
