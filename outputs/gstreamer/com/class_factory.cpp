// The class object of CLSID_OutputLibrary and the library's one entry point.
// One static instance serves the process; its count never ends it.
#include "outputs/gstreamer/com/com_objects.h"
#include "outputs/gstreamer/device/registry.h"
#include "outputs/gstreamer/gst_export.h"

namespace kestrum::gst_output {
namespace {

HRESULT CreateOutputList(REFIID iid, void** object) {
    LibraryConfig config = CurrentConfig();
    auto* list = new OutputListObject(std::move(config.entries), config.settings, std::move(config.settingsFault));
    const HRESULT result = list->QueryInterface(iid, object);
    list->Release();
    return result;
}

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
        return Guarded([&]() -> HRESULT {
            if (!object) return E_POINTER;
            *object = nullptr;
            if (outer) return CLASS_E_NOAGGREGATION;
            return CreateOutputList(iid, object);
        });
    }
    HRESULT LockServer(int /*lock*/) override { return S_OK; }  // the library is never unloaded
};

}  // namespace
}  // namespace kestrum::gst_output

extern "C" KESTRUM_GST_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_OutputLibrary)) return CLASS_E_CLASSNOTAVAILABLE;
    static kestrum::gst_output::Factory factory;
    return factory.QueryInterface(iid, object);
}
