#include "outputs/virtual/com/class_factory.h"

#include "outputs/common/com/ref_count.h"
#include "outputs/virtual/com/output_list.h"
#include "outputs/virtual/device/fault_points.h"
#include "outputs/virtual/device/registry.h"
#include "outputs/virtual/virtual_device.h"
#include "outputs/virtual/virtual_export.h"

namespace kestrum::virtual_output {
namespace {

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IClassFactory)) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        return Guarded([&] {
            if (!object) return E_POINTER;
            *object = nullptr;
            HRESULT result = S_OK;
            if (outer)
                result = CLASS_E_NOAGGREGATION;
            else if (FaultOn(&Faults::failCreate))
                result = E_FAIL;
            else
                result = CreateOutputList(iid, object);
            Registry::Instance().LogListCall({ListOperation::kCreate, 0, 0, result});
            return result;
        });
    }
    HRESULT LockServer(int /*lock*/) override { return S_OK; }  // the library is never unloaded
};

}  // namespace

IClassFactory& OutputLibraryFactory() {
    static Factory factory;
    return factory;
}

}  // namespace kestrum::virtual_output

extern "C" KESTRUM_VIRTUAL_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_OutputLibrary)) return CLASS_E_CLASSNOTAVAILABLE;
    return kestrum::virtual_output::OutputLibraryFactory().QueryInterface(iid, object);
}
