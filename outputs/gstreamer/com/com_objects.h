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

using VideoOutputObject = outputs::VideoOutputObject<OutputCore, outputs::EntryVbiPolicy<OutputCore>>;

class OutputListObject final : public outputs::OutputListBase<OutputListObject, OutputCore> {
public:
    OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings, std::string settingsFault);

    // Builds and starts the entry's pipeline; when that fails, says why in
    // one line on stderr and returns E_FAIL.
    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override;

private:
    friend RefCounted;
    ~OutputListObject() = default;
    using OutputListBase::InterfaceFor;

    const LibrarySettings settings_;
    const std::string settingsFault_;
};

}  // namespace kestrum::gst_output
