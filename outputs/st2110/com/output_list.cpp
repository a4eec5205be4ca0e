#include <cstdio>

#include "outputs/st2110/com/com_objects.h"
#include "outputs/st2110/config/stream_plan.h"
#include "outputs/st2110/device/registry.h"

namespace kestrum::st2110 {

OutputListObject::OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings)
    : OutputListBase(std::move(entries)), settings_(settings) {}

void* OutputListObject::InterfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IOutputList) return static_cast<IOutputList*>(this);
    if (iid == IID_IOutputEvents) return static_cast<IOutputEvents*>(this);
    return nullptr;
}

HRESULT OutputListObject::GetCount(std::int32_t* count) {
    if (!count) return E_POINTER;
    *count = static_cast<std::int32_t>(Entries().size());
    return S_OK;
}

HRESULT OutputListObject::GetInfo(std::int32_t index, OutputInfo* info) {
    if (!info) return E_POINTER;
    if (!InRange(index)) return E_INVALIDARG;
    *info = EntryAt(index).info;
    return S_OK;
}

HRESULT OutputListObject::Open(std::int32_t index, std::int32_t kind, IUnknown** output) {
    return Guarded([&]() -> HRESULT {
        if (!output) return E_POINTER;
        *output = nullptr;
        if (const HRESULT openable = CheckOpenable(index, kind); openable != S_OK) return openable;
        const outputs::OutputEntry& entry = EntryAt(index);
        StreamPlan plan;
        std::string fault = ReadStreamPlan(entry, plan);
        std::shared_ptr<OutputCore> core;
        if (fault.empty()) {
            core = std::make_shared<OutputCore>(entry, plan, index, NextSerial(), settings_);
            fault = core->Open();
        }
        if (!fault.empty()) {
            std::fprintf(stderr, "kestrum st2110 output %d: cannot open: %s\n", index, fault.c_str());
            if (core) core->Close();
            return E_FAIL;
        }
        RememberOutput(core);
        RememberLatest(index, core);
        *output = static_cast<IVideoOutput*>(new VideoOutputObject(std::move(core)));
        return S_OK;
    });
}

HRESULT OutputListObject::GetFrameEventName(std::int32_t index, BSTR* name) {
    return Guarded([&]() -> HRESULT {
        if (!name) return E_POINTER;
        *name = nullptr;
        if (!InRange(index)) return E_INVALIDARG;
        if (!EntryAt(index).offersFrameEvent) return E_NOTIMPL;
        const std::shared_ptr<OutputCore> core = LatestFor(index);
        if (!core) return E_FAIL;  // nothing opened for this entry yet
        *name = SysAllocString(core->EventName().c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    });
}

}  // namespace kestrum::st2110
