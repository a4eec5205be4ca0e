// Creation by class id on Windows. A registration directory, when one is
// named (KESTRUM_COM_REGISTRY or CoSetRegistryDirectory) and holds a file for
// the class, is used first, so tests stay hermetic; otherwise ole32 creates
// the object through the registry, as for any Windows program.
#include <new>

#include "platform/com/server_registry.h"
#include "platform/com/win32_shim.h"
#include "platform/kernel/path_status.h"

namespace {

// Whether `directory` registers `clsid` (the file may still be broken).
bool DirectoryRegisters(const std::string& directory, REFCLSID clsid) {
    if (directory.empty()) return false;
    using kestrum::kernel::PathKind;
    const PathKind kind = kestrum::kernel::StatusOfPath(kestrum::com::RegistrationFile(directory, clsid)).kind;
    return kind == PathKind::kRegular || kind == PathKind::kDirectory || kind == PathKind::kOther;
}

// Why the system's creation failed, as far as the registry and the server
// library show it: no registration, a registered library that is missing or
// cannot be loaded, one without the entry point, or a server that refused.
std::string SystemCreationFault(REFCLSID clsid, HRESULT hr) {
    using namespace kestrum::com;
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    const std::string key = std::string("CLSID\\") + name + "\\InprocServer32";
    std::string libraryPath;
    if (!win32::ReadClassesRootDefault(key, libraryPath) || libraryPath.empty())
        return "the class is not registered (the system's registry has no HKEY_CLASSES_ROOT\\" + key + "; " +
               ResultText(hr) + ")";
    ClassObjectEntry entry = nullptr;
    std::string fault;
    if (FAILED(FindClassObjectEntry(libraryPath, entry, fault)))
        return fault + " (registered for the class in the system's registry; " + ResultText(hr) + ")";
    return "the server library " + QuotedPath(libraryPath) + " did not create the object (" + ResultText(hr) + ")";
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
            const std::string systemFault = SystemCreationFault(clsid, hr);
            fault = directoryFault.empty() ? systemFault : directoryFault + "; nor does the system's registry serve: " + systemFault;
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
