// The object created for CLSID_OutputLibrary: the list of outputs (a copy of
// the entries configured when it was created) and the names of their frame
// events.
#pragma once

#include <vector>

#include "outputs/common/com/output_list_base.h"
#include "outputs/virtual/device/output_core.h"
#include "playout/output_library.h"

namespace kestrum::virtual_output {

using outputs::Guarded;

class OutputListObject final : public outputs::OutputListBase<OutputListObject, OutputCore> {
public:
    explicit OutputListObject(std::vector<OutputEntry> entries);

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
};

// Creates a list object of the current entries and asks it for `iid`.
HRESULT CreateOutputList(REFIID iid, void** object);

}  // namespace kestrum::virtual_output
