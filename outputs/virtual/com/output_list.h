// The object created for CLSID_OutputLibrary: the list of outputs (a copy of
// the entries configured when it was created) and the names of their frame
// events.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "outputs/common/com/ref_count.h"
#include "outputs/virtual/device/output_core.h"
#include "playout/output_library.h"

namespace kestrum::virtual_output {

using outputs::Guarded;
using outputs::RefCounted;

class OutputListObject final : public RefCounted<OutputListObject, IOutputList, IOutputEvents> {
public:
    explicit OutputListObject(std::vector<OutputEntry> entries);

    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT GetCount(std::int32_t* count) override;
    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override;
    HRESULT GetInfo(std::int32_t index, OutputInfo* info) override;

    // The event of the output most recently opened for `index` through this
    // list; the caller frees the string.
    HRESULT GetFrameEventName(std::int32_t index, BSTR* name) override;

private:
    friend RefCounted;
    ~OutputListObject() = default;
    void* InterfaceFor(REFIID iid);
    HRESULT OpenOutput(std::int32_t index, std::int32_t kind, IUnknown** output);
    bool InRange(std::int32_t index) const;

    const std::vector<OutputEntry> entries_;
    std::mutex mutex_;
    std::map<std::int32_t, std::shared_ptr<OutputCore>> latest_;
};

// Creates a list object of the current entries and asks it for `iid`.
HRESULT CreateOutputList(REFIID iid, void** object);

}  // namespace kestrum::virtual_output
