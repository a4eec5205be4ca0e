// The library's process-wide state: configured entries and settings (or what
// the control API put in their place), the faults, the outputs opened so far
// and the log of list calls. Its lock is taken last and held briefly; nothing
// else is locked while it is held.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "outputs/virtual/device/output_core.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

class Registry {
public:
    static constexpr std::size_t kMaxRememberedOutputs = 16;
    static constexpr std::size_t kMaxListCalls = 65536;

    static Registry& Instance();

    std::vector<OutputEntry> EntriesForNewList();
    Settings EffectiveSettings();
    CoreSettings SettingsForOutput(std::uint64_t serial);
    bool Quiet();
    std::uint64_t NextSerial();

    void SetEntries(std::vector<OutputEntry> entries);
    void SetSettings(const Settings& settings);
    void SetClock(ClockKind clock);
    void SetQuiet(bool quiet);

    void SetFaults(const Faults& faults);
    Faults CurrentFaults();
    bool FaultOn(bool Faults::*fault);
    bool TakeFault(std::int64_t Faults::*count);

    void Remember(std::shared_ptr<OutputCore> core);
    std::vector<std::shared_ptr<OutputCore>> Outputs();  // most recent first

    void LogListCall(const ListCallRecord& call);
    std::vector<ListCallRecord> ListCalls();
    void ClearListCalls();

    void Reset();

private:
    Registry() = default;

    std::mutex mutex_;
    std::optional<std::vector<OutputEntry>> entries_;
    std::optional<Settings> settings_;
    std::optional<ClockKind> clock_;
    std::optional<bool> quiet_;
    Faults faults_;
    std::deque<std::shared_ptr<OutputCore>> outputs_;
    std::vector<ListCallRecord> listCalls_;
    std::uint64_t serial_ = 0;  // never reset: event names stay unique in the process
};

}  // namespace kestrum::virtual_output
