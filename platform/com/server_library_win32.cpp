// Checking and loading server libraries on Windows.
#include "platform/com/server_registry.h"
#include "platform/com/win32_shim.h"
#include "platform/kernel/win32_shim.h"

namespace kestrum::com {

std::string ServerLibraryFileFault(const std::string& libraryPath) {
    namespace kwin = kestrum::kernel::win32;
    std::uint32_t error = 0;
    const kwin::FileKind kind = kwin::KindOf(kwin::Widen(libraryPath), error);
    switch (kind) {
        case kwin::FileKind::kRegular: return {};
        case kwin::FileKind::kMissing:
            if (error == kwin::kErrorFileNotFound || error == kwin::kErrorPathNotFound)
                return "the server library " + QuotedPath(libraryPath) + " does not exist";
            if (error == kwin::kErrorFilenameTooLong)
                return "the server library " + QuotedPath(libraryPath) + " has a name that is too long";
            return "the server library " + QuotedPath(libraryPath) + " cannot be reached (" + kwin::ErrorText(error) + ")";
        case kwin::FileKind::kDirectory: return "the server library " + QuotedPath(libraryPath) + " is a directory, not a regular file";
        default: return "the server library " + QuotedPath(libraryPath) + " is not a regular file";
    }
}

void* OpenServerLibrary(const std::string& libraryPath, std::string& reason) {
    std::uint32_t error = 0;
    void* library = win32::LoadServerLibrary(libraryPath, error);
    if (!library) reason = kestrum::kernel::win32::ErrorText(error);
    return library;
}

void* FindLibraryExport(void* library, const char* name) { return win32::FindExport(library, name); }

}  // namespace kestrum::com
