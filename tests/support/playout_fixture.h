// The dialog on the stepped virtual output, with everything but the worker
// started, so a test drives the frame pump step by step.
#pragma once

#include <string>
#include <vector>

#include "support/dialog_fixture.h"

namespace kestrum::testing {

// A 1080i50 entry with the given state and kind.
vo::OutputEntry UnusableEntry(std::int32_t state, std::int32_t kind);

class PlayoutTest : public KestrumDialogTest {
protected:
    void TearDown() override;

    // Outputs opened from now on run a stepped clock from `position`.
    static void UseSteppedClockFrom(std::uint64_t position);
    // Stepped clock from `position`; everything but the worker is started.
    void Prepare(std::vector<vo::OutputEntry> entries, std::uint64_t position = 1000);

    std::vector<vo::Operation> Operations() const;
    std::u16string StatusText() const { return dialog_->m_statusText.GetWindowText(); }

    vo::OpenedOutput output_;
};

}  // namespace kestrum::testing
