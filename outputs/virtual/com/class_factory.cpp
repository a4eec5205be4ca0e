/*
 * Gives COM callers the library's one class object, whose create step builds a fresh output list
 * unless a fault is switched on.
 */
#include "outputs/virtual/com/class_factory.h"

#include "outputs/common/com/class_factory.h"
#include "outputs/virtual/com/output_list.h"
#include "outputs/virtual/device/fault_points.h"
#include "outputs/virtual/device/registry.h"
#include "outputs/virtual/virtual_device.h"
#include "outputs/virtual/virtual_export.h"

namespace kestrum::virtual_output {
namespace {

HRESULT CreateUnlessFailing(REFIID iid, void** object) {
    // The fault is looked up at each creation, so switching it affects the next list and leaves
    // existing ones alone.
    if (FaultOn(&Faults::failCreate)) return E_FAIL;
    return CreateOutputList(iid, object);
}

void LogCreate(HRESULT result) { Registry::Instance().LogListCall({ListOperation::kCreate, 0, 0, result}); }

}  // namespace

IClassFactory& OutputLibraryFactory() {
    // Built on first use, and only once even if several threads arrive together.
    static outputs::OutputLibraryFactory factory(CreateUnlessFailing, LogCreate);
    return factory;
}

}  // namespace kestrum::virtual_output

extern "C" KESTRUM_VIRTUAL_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return kestrum::outputs::GetClassObject(kestrum::virtual_output::OutputLibraryFactory(), clsid, iid, object);
}
