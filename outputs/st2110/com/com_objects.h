// The component objects of the library: the list created for
// CLSID_OutputLibrary (IOutputList, IOutputEvents) and the output object that
// IOutputList::Open returns (IVideoOutput, IVbiOutput when the entry has VBI).
#pragma once

#include <vector>

#include "outputs/common/com/output_list_base.h"
#include "outputs/common/com/video_output_object.h"
#include "outputs/st2110/device/output_core.h"
#include "outputs/st2110/nmos/nmos_node.h"
#include "playout/output_library.h"

namespace kestrum::st2110 {

using VideoOutputObject = outputs::VideoOutputObject<OutputCore, outputs::EntryVbiPolicy<OutputCore>>;

class OutputListObject final : public outputs::OutputListBase<OutputListObject, OutputCore> {
public:
    // Starts the process's NMOS node, or shares the one that runs.
    OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings,
                     const nmos::NodeSettings& node);

    // Opens the entry's streams; when that fails, says why in one line on
    // stderr and returns E_FAIL.
    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override;

private:
    friend RefCounted;
    ~OutputListObject() = default;
    using OutputListBase::InterfaceFor;

    const LibrarySettings settings_;
    const std::shared_ptr<nmos::Node> node_;  // null: the node is off
};

}  // namespace kestrum::st2110
