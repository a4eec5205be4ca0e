// Pieces behind CoCreateInstance: where registration files live, how one is
// read, and how a server library is loaded. Not part of the program's seam;
// the runtime and its tests use them. On Windows the registration directory
// is looked at first, and the system's registry after it.
#pragma once

#include <string>

#include "platform/com/com.h"

namespace kestrum::com {

// The directory CoCreateInstance reads now: the one set with
// CoSetRegistryDirectory, else the environment variable when non-empty, else
// (not on Windows, where the system's registry serves) "comreg" beside the
// executable. Empty when none can be made out.
std::string RegistryDirectory();
// The platform's part of that: "comreg" beside the executable, or empty on
// Windows.
std::string DefaultRegistryDirectory();

// "<directory>/<class id>.server".
std::string RegistrationFile(const std::string& directory, REFCLSID clsid);

// Whether a registration names its library by a full path ("/..." here; on
// Windows also "C:\..." or "\\server\...").
bool IsAbsolutePath(const std::string& path);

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

// The platform's part of that, in the same one-line words. Empty when
// `libraryPath` names a regular file; else why not.
std::string ServerLibraryFileFault(const std::string& libraryPath);
// The loaded library, or null with `reason` set.
void* OpenServerLibrary(const std::string& libraryPath, std::string& reason);
// The exported symbol `name` of a loaded library, or null.
void* FindLibraryExport(void* library, const char* name);

// A path as it goes into a one-line report: quoted, and cut when very long.
std::string QuotedPath(const std::string& path);

// Creates through the server that `directory` registers for `clsid`. On
// failure `fault` says why, in words that follow "cannot create class X: ".
HRESULT CreateThroughServer(const std::string& directory, REFCLSID clsid, REFIID iid, void** object, std::string& fault);

// One line on stderr: "kestrum: cannot create class <id>: <fault>".
void ReportCreationFailure(REFCLSID clsid, const char* fault);

// "0x80040154".
std::string ResultText(HRESULT hr);

}  // namespace kestrum::com
