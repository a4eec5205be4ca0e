#include "outputs/st2110/com/com_objects.h"
#include "outputs/st2110/config/stream_plan.h"
#include "outputs/st2110/device/registry.h"

namespace kestrum::st2110 {

OutputListObject::OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings,
                                   const nmos::NodeSettings& node)
    : OutputListBase(std::move(entries)), settings_(settings), node_(nmos::AcquireNode(Entries(), node)) {}

HRESULT OutputListObject::Open(std::int32_t index, std::int32_t kind, IUnknown** output) {
    return OpenWith<VideoOutputObject>(
        index, kind, output, "kestrum st2110 output", RememberOutput,
        [&](std::int32_t at, const outputs::OutputEntry& entry, std::shared_ptr<OutputCore>& core) {
            StreamPlan plan;
            std::string fault = ReadStreamPlan(entry, plan);
            if (!fault.empty()) return fault;
            core = std::make_shared<OutputCore>(entry, plan, at, NextSerial(), settings_);
            std::string failure = core->Open();
            if (failure.empty() && node_) node_->SetOpenedOutput(at, core);
            return failure;
        });
}

}  // namespace kestrum::st2110
