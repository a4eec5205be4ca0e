// The component runtime of Windows (ole32, oleaut32) and the loader, in
// plain C++ types. com.h declares its own HRESULT, GUID and IUnknown, which
// collide with <windows.h>, so the *_win32.cpp backends call these and only
// win32_shim.cpp includes <windows.h>. Private to platform/com.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::com::win32 {

// CoInitializeEx(COINIT_APARTMENTTHREADED) and CoUninitialize.
std::int32_t InitializeApartment();
void UninitializeApartment();

// The system's CoCreateInstance: the class is looked up in the registry.
// `clsid` and `iid` point at 16-byte ids laid out as the system's GUID.
std::int32_t SystemCreateInstance(const void* clsid, void* outer, std::uint32_t context, const void* iid, void** object);

// The system's string allocator.
char16_t* AllocString(const char16_t* text);
char16_t* AllocStringLen(const char16_t* text, std::uint32_t length);
std::uint32_t StringLen(char16_t* text);
void FreeString(char16_t* text);

// The thread's error object (SetErrorInfo, GetErrorInfo), as the system's
// IErrorInfo pointer; and one made by CreateErrorInfo with a source and a
// description, set as the thread's.
std::int32_t SetThreadError(std::uint32_t reserved, void* info);
std::int32_t GetThreadError(std::uint32_t reserved, void** info);
std::int32_t SetThreadErrorText(const char16_t* source, const char16_t* description);

// Loads a library by full path, taking its dependencies from its own folder
// first (LOAD_WITH_ALTERED_SEARCH_PATH), as the system does for a server.
// Null on failure, with the error in `error`.
void* LoadServerLibrary(const std::string& utf8Path, std::uint32_t& error);
void* FindExport(void* library, const char* name);

// The default value of HKEY_CLASSES_ROOT\<subKey> (environment variables
// expanded), as UTF-8; false when there is none.
bool ReadClassesRootDefault(const std::string& subKey, std::string& value);

}  // namespace kestrum::com::win32
