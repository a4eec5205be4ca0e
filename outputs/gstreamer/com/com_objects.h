// The component objects of the library: the list created for
// CLSID_OutputLibrary (IOutputList, IOutputEvents) and the output object that
// IOutputList::Open returns (IVideoOutput, IVbiOutput when the entry has VBI).
#pragma once

#include <string>
#include <vector>

#include "outputs/common/com/output_list_base.h"
#include "outputs/common/com/video_output_object.h"
#include "outputs/gstreamer/device/output_core.h"
#include "playout/output_library.h"

namespace kestrum::gst_output {

using outputs::Guarded;

struct OutputObjectPolicy {
    static bool OffersVbi(const OutputCore& core) { return core.Entry().hasVbi; }
    static void Close(OutputCore& core) noexcept { core.Close(); }
};
using VideoOutputObject = outputs::VideoOutputObject<OutputCore, OutputObjectPolicy>;

class OutputListObject final : public outputs::OutputListBase<OutputListObject, OutputCore> {
public:
    OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings, std::string settingsFault);

    HRESULT GetCount(std::int32_t* count) override;
    // Builds and starts the entry's pipeline; when that fails, says why in
    // one line on stderr and returns E_FAIL.
    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override;
    HRESULT GetInfo(std::int32_t index, OutputInfo* info) override;
    HRESULT GetFrameEventName(std::int32_t index, BSTR* name) override;

private:
    friend RefCounted;
    ~OutputListObject() = default;
    void* InterfaceFor(REFIID iid);

    const LibrarySettings settings_;
    const std::string settingsFault_;
};

}  // namespace kestrum::gst_output
