// Checking and loading server libraries on Windows.
#include "platform/com/server_registry.h"
#include "platform/com/win32_shim.h"
#include "platform/kernel/path_status.h"

namespace kestrum::com {

std::string ServerLibraryFileFault(const std::string& libraryPath) {
    using kestrum::kernel::PathKind;
    const kestrum::kernel::PathStatus status = kestrum::kernel::StatusOfPath(libraryPath);
    switch (status.kind) {
        case PathKind::kRegular: return {};
        case PathKind::kMissing: return "the server library " + QuotedPath(libraryPath) + " does not exist";
        case PathKind::kNameTooLong: return "the server library " + QuotedPath(libraryPath) + " has a name that is too long";
        case PathKind::kUnreachable:
            return "the server library " + QuotedPath(libraryPath) + " cannot be reached (" + status.reason + ")";
        case PathKind::kDirectory: return "the server library " + QuotedPath(libraryPath) + " is a directory, not a regular file";
        case PathKind::kOther: break;
    }
    return "the server library " + QuotedPath(libraryPath) + " is not a regular file";
}

void* OpenServerLibrary(const std::string& libraryPath, std::string& reason) {
    std::uint32_t error = 0;
    void* library = win32::LoadServerLibrary(libraryPath, error);
    if (!library) reason = kestrum::kernel::SystemErrorText(error, QuotedPath(libraryPath));
    return library;
}

void* FindLibraryExport(void* library, const char* name) { return win32::FindExport(library, name); }

}  // namespace kestrum::com
