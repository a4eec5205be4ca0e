// Pieces behind CoCreateInstance on this platform: where registrations live,
// how one is read, and how a server library is loaded. Not part of the
// program's seam; the runtime and its tests use them.
#pragma once

#include <string>

#include "platform/com/com.h"

namespace kestrum::com {

// The directory CoCreateInstance reads now: the one set with
// CoSetRegistryDirectory, else the environment variable when non-empty, else
// "comreg" beside the executable. Empty when none can be made out.
std::string RegistryDirectory();

// Reads "<directory>/<class id>.server" and gives the server's library path
// (relative paths are joined to `directory`). REGDB_E_CLASSNOTREG when no
// directory is known, or the file is missing, not a regular file, larger than
// 64 KiB, or its first line is empty, too long or holds a zero byte; then
// `fault` says which, naming the folder or the file, in one line.
HRESULT ReadRegistration(const std::string& directory, REFCLSID clsid, std::string& libraryPath, std::string& fault);

// Loads `libraryPath` once per process (it stays loaded) and finds its
// class-object entry. CLASS_E_CLASSNOTAVAILABLE when the path is not a regular
// file (checked first, so loading can never block on a FIFO), the library does
// not load or lacks the entry; then `fault` says which, in one line.
HRESULT FindClassObjectEntry(const std::string& libraryPath, ClassObjectEntry& entry, std::string& fault);

// A path as it goes into a one-line report: quoted, and cut when very long.
std::string QuotedPath(const std::string& path);

}  // namespace kestrum::com
