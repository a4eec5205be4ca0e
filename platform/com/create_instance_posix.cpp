// Creation by class id through a registered in-process server, found in the
// registration directory.
#include <new>

#include "platform/com/server_registry.h"

// No server here supports aggregation, so a non-null `outer` is refused before
// anything is loaded. The context is not checked: every server is in-process
// and answers any mix.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t /*context*/, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    HRESULT hr = E_FAIL;
    std::string fault;
    try {
        hr = kestrum::com::CreateThroughServer(kestrum::com::RegistryDirectory(), clsid, iid, object, fault);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        fault.clear();
    } catch (...) {
        // A server that lets an exception out has failed the call.
        hr = E_FAIL;
        fault.clear();
    }
    // A failing server may have left something in the slot; the caller must
    // see null.
    if (FAILED(hr)) {
        *object = nullptr;
        if (!fault.empty())
            kestrum::com::ReportCreationFailure(clsid, fault.c_str());
        else
            kestrum::com::ReportCreationFailure(clsid, hr == E_OUTOFMEMORY ? "out of memory" : "the server let an exception out");
    }
    return hr;
}
