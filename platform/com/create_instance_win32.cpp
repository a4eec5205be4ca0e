// Creation by class id on Windows. A registration directory, when one is
// named (KESTRUM_COM_REGISTRY or CoSetRegistryDirectory) and holds a file for
// the class, is used first, so tests stay hermetic; otherwise ole32 creates
// the object through the registry, as for any Windows program.
#include <new>

#include "platform/com/server_registry.h"
#include "platform/com/win32_shim.h"
#include "platform/kernel/win32_shim.h"

namespace {

// Whether `directory` registers `clsid` (the file may still be broken).
bool DirectoryRegisters(const std::string& directory, REFCLSID clsid) {
    if (directory.empty()) return false;
    namespace kwin = kestrum::kernel::win32;
    std::uint32_t error = 0;
    return kwin::KindOf(kwin::Widen(kestrum::com::RegistrationFile(directory, clsid)), error) != kwin::FileKind::kMissing;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object) {
    using namespace kestrum::com;
    if (!object) return E_POINTER;
    *object = nullptr;
    HRESULT hr = E_FAIL;
    std::string fault;
    try {
        const std::string directory = RegistryDirectory();
        std::string directoryFault;
        if (!directory.empty()) {
            if (DirectoryRegisters(directory, clsid)) {
                // The registration directory's servers do not aggregate. A
                // broken registration there is reported as it is, never
                // passed over for the system's.
                if (outer) return CLASS_E_NOAGGREGATION;
                hr = CreateThroughServer(directory, clsid, iid, object, fault);
                if (FAILED(hr)) {
                    *object = nullptr;
                    ReportCreationFailure(clsid, fault.c_str());
                }
                return hr;
            }
            // Why the directory has none, in case the system has none either.
            std::string unused;
            ReadRegistration(directory, clsid, unused, directoryFault);
        }
        hr = win32::SystemCreateInstance(&clsid, outer, context, &iid, object);
        if (FAILED(hr)) {
            fault = directoryFault.empty() ? "the system's registry gives no server for it (" + ResultText(hr) + ")"
                                           : directoryFault + "; nor does the system's registry (" + ResultText(hr) + ")";
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        fault = "out of memory";
    }
    if (FAILED(hr)) {
        *object = nullptr;
        ReportCreationFailure(clsid, fault.c_str());
    }
    return hr;
}
