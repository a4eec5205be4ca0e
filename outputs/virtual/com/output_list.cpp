#include "outputs/virtual/com/output_list.h"

#include <algorithm>

#include "outputs/common/com/class_factory.h"
#include "outputs/virtual/com/video_output.h"
#include "outputs/virtual/device/fault_points.h"
#include "outputs/virtual/device/registry.h"

namespace kestrum::virtual_output {
namespace {

void LogList(ListOperation operation, std::int32_t index, std::int32_t kind, HRESULT result) {
    Registry::Instance().LogListCall({operation, index, kind, result});
}

}  // namespace

OutputListObject::OutputListObject(std::vector<OutputEntry> entries) : OutputListBase(std::move(entries)) {}

void* OutputListObject::InterfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IOutputList) return static_cast<IOutputList*>(this);
    if (iid == IID_IOutputEvents && !FaultOn(&Faults::withholdEvents)) return static_cast<IOutputEvents*>(this);
    return nullptr;
}

HRESULT OutputListObject::GetCount(std::int32_t* count) {
    return Guarded([&] {
        HRESULT result = S_OK;
        if (FaultOn(&Faults::failGetCount))
            result = E_FAIL;
        else if (!count)
            result = E_POINTER;
        else
            *count = static_cast<std::int32_t>(Entries().size());
        LogList(ListOperation::kGetCount, 0, 0, result);
        return result;
    });
}

HRESULT OutputListObject::GetInfo(std::int32_t index, OutputInfo* info) {
    return Guarded([&] {
        HRESULT result = S_OK;
        if (std::ranges::count(FaultSetting(&Faults::failGetInfo), index) > 0)
            result = E_FAIL;
        else if (!info)
            result = E_POINTER;
        else if (!InRange(index))
            result = E_INVALIDARG;
        else
            *info = EntryAt(index).info;
        LogList(ListOperation::kGetInfo, index, 0, result);
        return result;
    });
}

HRESULT OutputListObject::Open(std::int32_t index, std::int32_t kind, IUnknown** output) {
    return Guarded([&] {
        const HRESULT result = OpenOutput(index, kind, output);
        LogList(ListOperation::kOpen, index, kind, result);
        return result;
    });
}

HRESULT OutputListObject::OpenOutput(std::int32_t index, std::int32_t kind, IUnknown** output) {
    if (!output) return E_POINTER;
    *output = nullptr;
    switch (FaultSetting(&Faults::open)) {
        case OpenFault::kNone: break;
        case OpenFault::kFails:
            // Said as a real library says why it refused.
            SetErrorDescription(u"kestrum virtual output", u"the output refused to open (a fault set for testing)");
            return E_FAIL;
        case OpenFault::kNoObject: return S_OK;
        case OpenFault::kNoVideoInterface: *output = new PlainObject; return S_OK;
    }
    if (const HRESULT openable = CheckOpenable(index, kind); openable != S_OK) return openable;
    const OutputEntry& entry = EntryAt(index);

    Registry& registry = Registry::Instance();
    const std::uint64_t serial = registry.NextSerial();
    auto core = std::make_shared<OutputCore>(entry, index, serial, registry.SettingsForOutput(serial));
    if (!core->Start()) return E_FAIL;
    registry.Remember(core);
    RememberLatest(index, core);
    *output = static_cast<IVideoOutput*>(new VideoOutputObject(std::move(core)));
    return S_OK;
}

HRESULT OutputListObject::GetFrameEventName(std::int32_t index, BSTR* name) {
    return Guarded([&] {
        HRESULT result = S_OK;
        if (!name) {
            result = E_POINTER;
        } else {
            *name = nullptr;
            const std::shared_ptr<OutputCore> core = LatestFor(index);
            if (FaultOn(&Faults::withholdEventName)) {
                result = E_FAIL;
            } else if (!InRange(index)) {
                result = E_INVALIDARG;
            } else if (!EntryAt(index).offersFrameEvent) {
                result = E_NOTIMPL;
            } else if (!core) {
                result = E_FAIL;  // nothing opened for this entry yet
            } else {
                std::u16string text = core->EventName();
                if (FaultOn(&Faults::withholdEvent)) text += u".absent";
                *name = SysAllocString(text.c_str());
                if (!*name) result = E_OUTOFMEMORY;
            }
        }
        LogList(ListOperation::kGetFrameEventName, index, 0, result);
        return result;
    });
}

HRESULT CreateOutputList(REFIID iid, void** object) {
    return outputs::HandOut(new OutputListObject(Registry::Instance().EntriesForNewList()), iid, object);
}

}  // namespace kestrum::virtual_output
