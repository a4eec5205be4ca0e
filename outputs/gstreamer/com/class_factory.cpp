// The class object of CLSID_OutputLibrary and the library's one entry point.
#include "outputs/common/com/class_factory.h"
#include "outputs/gstreamer/com/com_objects.h"
#include "outputs/gstreamer/device/registry.h"
#include "outputs/gstreamer/gst_export.h"

namespace kestrum::gst_output {
namespace {

HRESULT CreateOutputList(REFIID iid, void** object) {
    LibraryConfig config = CurrentConfig();
    return outputs::HandOut(new OutputListObject(std::move(config.entries), config.settings, std::move(config.settingsFault)), iid, object);
}

}  // namespace
}  // namespace kestrum::gst_output

extern "C" KESTRUM_GST_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    static kestrum::outputs::OutputLibraryFactory factory(kestrum::gst_output::CreateOutputList);
    return kestrum::outputs::GetClassObject(factory, clsid, iid, object);
}
