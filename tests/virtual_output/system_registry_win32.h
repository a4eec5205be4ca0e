// What the registered-server cases ask of the system itself: the registry,
// regsvr32 and the system's string allocator. Its .cpp alone includes
// <windows.h>; this header speaks plain C++.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::virtual_output::test::system {

// Runs "regsvr32 /s [/u] <library>" and gives its exit code (-1: it did not run).
int Regsvr32(const std::string& library, bool unregister);

// The InprocServer32 of `classIdText` in HKLM\Software\Classes: the server's
// path and threading model; false when the class is not registered there.
bool MachineWideServer(const std::string& classIdText, std::string& path, std::string& threadingModel);
// Whether HKCU\Software\Classes holds the class.
bool PerUserClassExists(const std::string& classIdText);

// Registers `classIdText` machine-wide with `library` as its server, whatever
// that file is; removes it again.
bool RegisterServerPath(const std::string& classIdText, const std::string& library);
void RemoveClass(const std::string& classIdText);

// The full Windows form of `path` ("Z:\\...").
std::string FullPath(const std::string& path);

// The system's own BSTR calls, bypassing the program's runtime.
std::uint32_t SystemStringByteLen(const char16_t* text);
void SystemFreeString(char16_t* text);

}  // namespace kestrum::virtual_output::test::system
