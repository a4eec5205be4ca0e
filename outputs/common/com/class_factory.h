// The class object of CLSID_OutputLibrary and the lookup behind each
// library's exported DllGetClassObject. One static instance serves the
// process; its count never ends it.
#pragma once

#include "outputs/common/com/ref_count.h"
#include "playout/output_library.h"

namespace kestrum::outputs {

class OutputLibraryFactory final : public IClassFactory {
public:
    // Makes the library's list object and asks it for `iid`.
    using CreateList = HRESULT (*)(REFIID iid, void** object);
    // Sees the outcome of every CreateInstance that got somewhere to put the
    // object (for libraries that keep a record of calls); may be null.
    using CreateSeen = void (*)(HRESULT result);

    constexpr explicit OutputLibraryFactory(CreateList create, CreateSeen seen = nullptr)
        : create_(create), seen_(seen) {}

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
            const HRESULT result = outer ? CLASS_E_NOAGGREGATION : create_(iid, object);
            if (seen_) seen_(result);
            return result;
        });
    }
    HRESULT LockServer(int /*lock*/) override { return S_OK; }  // the library is never unloaded

private:
    CreateList create_;
    CreateSeen seen_;
};

// What DllGetClassObject answers: `factory` for CLSID_OutputLibrary.
inline HRESULT GetClassObject(IClassFactory& factory, REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_OutputLibrary)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

// Asks a newly made `list` (holding its first reference) for `iid` and drops
// that reference: the caller holds what QueryInterface handed out, or nothing.
template <class List>
HRESULT HandOut(List* list, REFIID iid, void** object) {
    const HRESULT result = list->QueryInterface(iid, object);
    list->Release();
    return result;
}

}  // namespace kestrum::outputs
