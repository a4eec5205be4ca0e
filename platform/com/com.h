// Component runtime: result codes, class and interface ids, the IUnknown base,
// creation by class id and the runtime's own string type.
//
// This header is the seam to the platform. The program includes only this;
// the implementation behind it is picked by the build: the project's own
// runtime on Linux (*_posix.cpp), the system's (ole32, oleaut32) on Windows
// (*_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Result codes ---------------------------------------------------------

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// ---- Ids ------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, 38 characters and a zero.
inline constexpr std::size_t kGuidTextSize = 39;
void GuidToText(const GUID& id, char (&text)[kGuidTextSize]);

// Class contexts (creation may be asked for any mix; in-process servers answer all).
inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr std::uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr std::uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr std::uint32_t CLSCTX_ALL = 0x17;

// The runtime's string type (see Strings below).
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// ---- Interfaces -----------------------------------------------------------
// Interfaces are abstract classes without a virtual destructor: objects end
// through Release, and the method table holds exactly the interface's
// operations, in the order they are declared.

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;  // pos 0
    virtual std::uint32_t AddRef() = 0;                              // pos 1
    virtual std::uint32_t Release() = 0;                             // pos 2

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The class object an in-process server hands out for a class id.
struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;  // pos 3
    virtual HRESULT LockServer(int lock) = 0;                                        // pos 4

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// What a failed call left for its caller to read: the thread's error object
// (below). Only the description is used here.
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* iid) = 0;                           // pos 3
    virtual HRESULT GetSource(BSTR* source) = 0;                     // pos 4
    virtual HRESULT GetDescription(BSTR* description) = 0;           // pos 5
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;                 // pos 6
    virtual HRESULT GetHelpContext(std::uint32_t* helpContext) = 0;  // pos 7

protected:
    ~IErrorInfo() = default;
};

inline constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// ---- Runtime --------------------------------------------------------------

// Initialisation is counted per thread: the first call on a thread gives S_OK,
// further ones S_FALSE; each call is matched by one CoUninitialize. Creation
// through a registration directory does not insist on it (objects may be
// created and used on any thread); creation through the Windows registry
// does, as the system's runtime does.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Creates an object of class `clsid` through the in-process server registered
// for it and asks it for `iid`. *object is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object);

// An in-process server is a shared library that exports this entry point
// (with C linkage) under the name in kClassObjectEntryName.
using ClassObjectEntry = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
inline constexpr const char* kClassObjectEntryName = "DllGetClassObject";

// Servers are found through a registration directory: one file per class id,
// named "<class id text>.server", whose first line is the path of the shared
// library (relative paths are taken from the registration directory). The
// directory is "comreg" beside the executable unless the environment variable
// named here points elsewhere. On Windows a named directory is looked at
// first, and a class it does not register is created from the system's
// registry; without one, the registry alone serves.
inline constexpr const char* kRegistryDirectoryVariable = "KESTRUM_COM_REGISTRY";

// Makes CoCreateInstance look in `directory` from now on, ahead of the
// environment variable; null (or empty) restores the default lookup. For tests
// and tools that want an explicit registration directory.
void CoSetRegistryDirectory(const char* directory);

// ---- Strings --------------------------------------------------------------
// The runtime's string: UTF-16, zero-terminated, with its length kept in
// front of the text so it may hold zeros. Allocated by the runtime, freed with
// SysFreeString by whoever receives it.

BSTR SysAllocString(const OLECHAR* text);                           // null text gives null
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);  // null text: zeroed room
std::uint32_t SysStringLen(BSTR text);                              // units, without the zero
void SysFreeString(BSTR text);                                      // null is fine

// ---- Error objects --------------------------------------------------------
// Each thread has one error object slot. A server that fails a call may fill
// it with the reason; its caller empties it before the call and reads it
// after a failure, so a reason left from an earlier call is never taken for
// this one.

// Sets (null: empties) the calling thread's error object; reserved is 0.
HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info);
// Takes the calling thread's error object, leaving the slot empty: S_OK with
// the object (the caller releases it), or S_FALSE and null when there is none.
HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** info);
// Fills the calling thread's slot with a new error object that gives
// `source` and `description`; for servers.
HRESULT SetErrorDescription(const OLECHAR* source, const OLECHAR* description);
// Takes the calling thread's error object and gives its description, empty
// when there is none.
std::u16string TakeErrorDescription();
