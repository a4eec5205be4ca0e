#include "outputs/gstreamer/com/com_objects.h"
#include "outputs/gstreamer/config/sink_plan.h"
#include "outputs/gstreamer/device/registry.h"

namespace kestrum::gst_output {

OutputListObject::OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings,
                                   std::string settingsFault)
    : OutputListBase(std::move(entries)), settings_(settings), settingsFault_(std::move(settingsFault)) {}

HRESULT OutputListObject::Open(std::int32_t index, std::int32_t kind, IUnknown** output) {
    return OpenWith<VideoOutputObject>(
        index, kind, output, "kestrum gstreamer output", RememberOutput,
        [&](std::int32_t at, const outputs::OutputEntry& entry, std::shared_ptr<OutputCore>& core) {
            SinkPlan plan;
            std::string fault = settingsFault_;
            if (fault.empty()) fault = ReadSinkPlan(entry, plan);
            if (fault.empty()) InitialiseGstreamer(fault);
            if (!fault.empty()) return fault;
            core = std::make_shared<OutputCore>(entry, plan, at, NextSerial(), settings_);
            return core->Open();
        });
}

}  // namespace kestrum::gst_output
