// The control API's library-wide functions (virtual_device.h).
#include "outputs/virtual/config/config_source.h"
#include "outputs/virtual/device/registry.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

Settings CurrentSettings() { return Registry::Instance().EffectiveSettings(); }
void SetSettings(const Settings& settings) { Registry::Instance().SetSettings(settings); }
void SetClock(ClockKind clock) { Registry::Instance().SetClock(clock); }
void SetQuiet(bool quiet) { Registry::Instance().SetQuiet(quiet); }

void SetEntries(std::vector<OutputEntry> entries) { Registry::Instance().SetEntries(std::move(entries)); }
// This is the call that fills a new list, so it shows what the next list will hold. Lists already
// created keep their own copy.
std::vector<OutputEntry> CurrentEntries() { return Registry::Instance().EntriesForNewList(); }

// Replaces the whole set of faults: to change one and keep the others, start from CurrentFaults.
void SetFaults(const Faults& faults) { Registry::Instance().SetFaults(faults); }
Faults CurrentFaults() { return Registry::Instance().CurrentFaults(); }
void ClearFaults() { Registry::Instance().SetFaults(Faults{}); }

std::vector<OpenedOutput> OpenedOutputs() {
    std::vector<OpenedOutput> outputs;
    // Each handle shares ownership of its core, so the core lives at least as long as the handle.
    for (auto& core : Registry::Instance().Outputs()) outputs.emplace_back(std::move(core));
    return outputs;
}

OpenedOutput LatestOutput(std::int32_t listIndex) {
    // The first match is returned, which relies on Outputs() giving the newest first: with list
    // indices 2, 0, 2 in that order, asking for 2 yields the first core.
    for (auto& core : Registry::Instance().Outputs())
        if (core->ListIndex() == listIndex) return OpenedOutput(std::move(core));
    return {};
}

OpenedOutput LatestOutput() {
    auto outputs = Registry::Instance().Outputs();
    // Relies on the same newest-first order. The empty check must come before front(), which has
    // no defined result on an empty container.
    return outputs.empty() ? OpenedOutput() : OpenedOutput(std::move(outputs.front()));
}

std::vector<ListCallRecord> ListCalls() { return Registry::Instance().ListCalls(); }
void ClearListCalls() { Registry::Instance().ClearListCalls(); }

void Reset() { Registry::Instance().Reset(); }

const char* OperationName(Operation operation) {
    // There is no default case, so a compiler can warn when a new operation lacks a name. A value
    // outside the enumerators falls through to "?".
    switch (operation) {
        case Operation::kQueryPixelFormat: return "QueryPixelFormat";
        case Operation::kBeginFrame: return "BeginFrame";
        case Operation::kPutVideoFrame: return "PutVideoFrame";
        case Operation::kPutVideoField: return "PutVideoField";
        case Operation::kPutAudio: return "PutAudio";
        case Operation::kEndFrame: return "EndFrame";
        case Operation::kGetPosition: return "GetPosition";
        case Operation::kGetVideoFormat: return "GetVideoFormat";
        case Operation::kGetAudioFormat: return "GetAudioFormat";
        case Operation::kGetVbiFormat: return "GetVbiFormat";
        case Operation::kPutVbiLine: return "PutVbiLine";
    }
    return "?";
}

}  // namespace kestrum::virtual_output
