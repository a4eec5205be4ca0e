// The class object of CLSID_OutputLibrary and the library's one entry point.
#include "outputs/common/com/class_factory.h"
#include "outputs/st2110/com/com_objects.h"
#include "outputs/st2110/device/registry.h"
#include "outputs/st2110/st2110_export.h"

namespace kestrum::st2110 {
namespace {

HRESULT CreateOutputList(REFIID iid, void** object) {
    LibraryConfig config = CurrentConfig();
    return outputs::HandOut(new OutputListObject(std::move(config.entries), config.settings, config.node), iid, object);
}

}  // namespace
}  // namespace kestrum::st2110

extern "C" KESTRUM_ST2110_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    static kestrum::outputs::OutputLibraryFactory factory(kestrum::st2110::CreateOutputList);
    return kestrum::outputs::GetClassObject(factory, clsid, iid, object);
}
