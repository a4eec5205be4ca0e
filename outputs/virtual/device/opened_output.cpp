// The control API's handle to an opened output.
#include "outputs/virtual/device/output_core.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

OpenedOutput::OpenedOutput() = default;
// The handle shares ownership, so the core and its records stay readable for as long as a handle
// exists. A null pointer makes an empty handle.
OpenedOutput::OpenedOutput(std::shared_ptr<OutputCore> core) : core_(std::move(core)) {}
OpenedOutput::~OpenedOutput() = default;
// Copies refer to the same core: stepping through one copy moves the output that the other one
// sees.
OpenedOutput::OpenedOutput(const OpenedOutput&) = default;
OpenedOutput& OpenedOutput::operator=(const OpenedOutput&) = default;

// An empty handle answers with empty values and does nothing.
std::int32_t OpenedOutput::ListIndex() const { return core_ ? core_->ListIndex() : -1; }
std::uint64_t OpenedOutput::Serial() const { return core_ ? core_->Serial() : 0; }
// An empty handle counts as released, so a loop that waits for release ends at once.
bool OpenedOutput::Released() const { return core_ ? core_->Released() : true; }
// The entry is returned by value, so changing it does not alter the opened output.
OutputEntry OpenedOutput::Entry() const { return core_ ? core_->Entry() : OutputEntry{}; }
std::u16string OpenedOutput::FrameEventName() const { return core_ ? core_->EventName() : std::u16string(); }
std::uint64_t OpenedOutput::Position() const { return core_ ? core_->Position() : 0; }

void OpenedOutput::Step(std::uint64_t frames) {
    if (core_) core_->Step(frames);
}

void OpenedOutput::Jump(std::uint64_t frames) {
    if (core_) core_->Jump(frames);
}

void OpenedOutput::PauseClock() {
    if (core_) core_->PauseClock();
}

void OpenedOutput::ResumeClock() {
    if (core_) core_->ResumeClock();
}

// Statistics and records come back by value, so a result the caller holds does not change as the
// output runs on; ask again for newer figures.
Statistics OpenedOutput::Stats() const { return core_ ? core_->Stats() : Statistics{}; }
std::vector<CallRecord> OpenedOutput::Calls() const { return core_ ? core_->Calls() : std::vector<CallRecord>{}; }

void OpenedOutput::ClearCalls() {
    if (core_) core_->ClearCalls();
}

// Each query goes to the core separately. With a running clock, ticks and played frames fetched
// one after the other may describe different moments.
std::vector<TickRecord> OpenedOutput::Ticks() const { return core_ ? core_->Ticks() : std::vector<TickRecord>{}; }

std::vector<PlayedFrame> OpenedOutput::PlayedFrames() const {
    return core_ ? core_->PlayedFrames() : std::vector<PlayedFrame>{};
}

std::vector<AncPacketRecord> OpenedOutput::Packets() const {
    return core_ ? core_->Packets() : std::vector<AncPacketRecord>{};
}

std::vector<std::uint64_t> OpenedOutput::QueuedPositions() const {
    return core_ ? core_->QueuedPositions() : std::vector<std::uint64_t>{};
}

}  // namespace kestrum::virtual_output
