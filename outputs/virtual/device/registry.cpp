/*
 * Decides what new lists and outputs run with, by laying values set at run time over the
 * configuration, and keeps recent outputs reachable after the program lets go of them. Overrides
 * are copied out under mutex_ and the configuration is read after it is released, so slow reads
 * don't block other callers. The mutex is not recursive: a method that holds it must not call
 * another that locks it. Changed settings reach outputs opened later, as a core keeps its own
 * constant copy.
 */
#include "outputs/virtual/device/registry.h"

#include <algorithm>

#include "outputs/virtual/config/config_source.h"
#include "outputs/virtual/device/fault_points.h"

namespace kestrum::virtual_output {
namespace {

constexpr std::uint64_t kFirstPosition = 1000000;

}  // namespace

Registry& Registry::Instance() {
    // Never destroyed: outputs the program still holds at exit may use it.
    static auto* registry = new Registry;
    return *registry;
}

std::vector<OutputEntry> Registry::EntriesForNewList() {
    {
        std::lock_guard lock(mutex_);
        // An empty list that was set still counts as an override and gives no entries; only an
        // unset one falls through to the configuration.
        if (entries_) return *entries_;
    }
    return ReadConfiguration().entries;
}

Settings Registry::EffectiveSettings() {
    std::optional<Settings> overridden;
    std::optional<ClockKind> clock;
    std::optional<bool> quiet;
    {
        std::lock_guard lock(mutex_);
        overridden = settings_;
        clock = clock_;
        quiet = quiet_;
    }
    // Precedence, lowest first: configuration and environment, then a whole Settings put in their
    // place, then the single clock and quiet values.
    Settings settings = overridden ? *overridden : SettingsFromEnvironment(ReadConfiguration().options);
    if (clock) settings.clock = *clock;
    if (quiet) settings.quiet = *quiet;
    return settings;
}

CoreSettings Registry::SettingsForOutput(std::uint64_t serial) {
    const Settings settings = EffectiveSettings();
    CoreSettings core;
    core.clock = settings.clock;
    // A depth of 0 is raised to 1, so the queue is asked for at least one place.
    core.queueDepth = std::max<std::uint32_t>(settings.queueDepth, 1);
    // Without a configured start, outputs begin 1000 positions apart: serial 7 starts at 1007000,
    // and serial 1000 wraps round to 1000000. A configured start is used as it is, even 0.
    core.startPosition = settings.startPosition.value_or(kFirstPosition + 1000 * (serial % 1000));
    core.captureDirectory = settings.captureDirectory;
    core.captureFrames = settings.captureFrames;
    return core;
}

bool Registry::Quiet() { return EffectiveSettings().quiet; }

std::uint64_t Registry::NextSerial() {
    std::lock_guard lock(mutex_);
    return ++serial_;
}

void Registry::SetEntries(std::vector<OutputEntry> entries) {
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
}

void Registry::SetSettings(const Settings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    // New settings cancel earlier single overrides, so SetClock and SetQuiet must come after
    // SetSettings to have an effect.
    clock_.reset();
    quiet_.reset();
}

void Registry::SetClock(ClockKind clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock;
}

void Registry::SetQuiet(bool quiet) {
    std::lock_guard lock(mutex_);
    quiet_ = quiet;
}

void Registry::SetFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

Faults Registry::CurrentFaults() {
    std::lock_guard lock(mutex_);
    return faults_;
}

bool Registry::FaultOn(bool Faults::*fault) {
    std::lock_guard lock(mutex_);
    return faults_.*fault;
}

// Tests and counts down under one lock, so two threads can't both use up the last one. A count of
// 2 answers true, true, then false; -1 answers true until SetFaults or Reset replaces it.
bool Registry::TakeFault(std::int64_t Faults::*count) {
    std::lock_guard lock(mutex_);
    std::int64_t& left = faults_.*count;
    if (left == 0) return false;
    if (left > 0) --left;  // negative counts stay until cleared
    return true;
}

void Registry::Remember(std::shared_ptr<OutputCore> core) {
    // Ending a core runs Close, which stops its clock and may still write out a capture, too long
    // to hold this lock.
    std::shared_ptr<OutputCore> forgotten;  // ends after the lock, if this was its last holder
    std::lock_guard lock(mutex_);
    outputs_.push_front(std::move(core));
    if (outputs_.size() > kMaxRememberedOutputs) {
        forgotten = std::move(outputs_.back());
        outputs_.pop_back();
    }
}

std::vector<std::shared_ptr<OutputCore>> Registry::Outputs() {
    std::lock_guard lock(mutex_);
    return {outputs_.begin(), outputs_.end()};
}

void Registry::LogListCall(const ListCallRecord& call) {
    std::lock_guard lock(mutex_);
    // Once full, the log keeps its earliest calls and drops new ones, unlike RecordLog, which
    // drops the oldest.
    if (listCalls_.size() < kMaxListCalls) listCalls_.push_back(call);
}

std::vector<ListCallRecord> Registry::ListCalls() {
    std::lock_guard lock(mutex_);
    return listCalls_;
}

void Registry::ClearListCalls() {
    std::lock_guard lock(mutex_);
    listCalls_.clear();
}

void Registry::Reset() {
    std::deque<std::shared_ptr<OutputCore>> forgotten;
    {
        std::lock_guard lock(mutex_);
        entries_.reset();
        settings_.reset();
        clock_.reset();
        quiet_.reset();
        faults_ = Faults{};
        // Outputs the program still holds go on running; they merely no longer appear in Outputs.
        forgotten.swap(outputs_);
        listCalls_.clear();
    }
    // Cores the program no longer holds end here, outside the lock.
}

bool FaultOn(bool Faults::*fault) { return Registry::Instance().FaultOn(fault); }
bool TakeFault(std::int64_t Faults::*count) { return Registry::Instance().TakeFault(count); }

}  // namespace kestrum::virtual_output
