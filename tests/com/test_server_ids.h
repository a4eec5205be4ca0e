// Ids shared by the COM tests and their test server library.
#pragma once

#include <cstdint>

#include "platform/com/com.h"

// Served by the test server; registered in the build tree with a relative path.
inline constexpr CLSID CLSID_TestCounter = {0x5C1D7A20, 0x4E3B, 0x4F61, {0x9A, 0x0D, 0x21, 0x7E, 0x55, 0xC4, 0x08, 0xB3}};
// Registered with a library that has no class-object entry.
inline constexpr CLSID CLSID_NoEntry = {0x6A2B11F0, 0x93C4, 0x4D2E, {0x8B, 0x51, 0x0C, 0x3F, 0x7A, 0x66, 0x90, 0x1D}};
// Registered with a library path that does not exist.
inline constexpr CLSID CLSID_MissingLibrary = {0x7B3C22E1, 0xA4D5, 0x4E3F, {0x9C, 0x62, 0x1D, 0x40, 0x8B, 0x77, 0xA1, 0x2E}};
// Registered nowhere.
inline constexpr CLSID CLSID_Unregistered = {0x8C4D33F2, 0xB5E6, 0x4F40, {0xAD, 0x73, 0x2E, 0x51, 0x9C, 0x88, 0xB2, 0x3F}};

inline constexpr IID IID_ITestCounter = {0x9D5E4403, 0xC6F7, 0x4051, {0xBE, 0x84, 0x3F, 0x62, 0xAD, 0x99, 0xC3, 0x40}};
inline constexpr IID IID_NotImplemented = {0xAE6F5514, 0xD708, 0x4162, {0xCF, 0x95, 0x40, 0x73, 0xBE, 0xAA, 0xD4, 0x51}};

// The test object's own interface: what a test needs to see its lifetime.
struct ITestCounter : IUnknown {
    virtual std::uint32_t References() = 0;   // pos 3
    virtual std::uint32_t LiveObjects() = 0;  // pos 4: objects of the server not yet destroyed

protected:
    ~ITestCounter() = default;
};
