// A fixture that starts every test from the library's defaults with a stepped
// clock and no summary, and opens outputs the way the program does: by class
// id through the registration directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "outputs/virtual/virtual_device.h"
#include "platform/com/com_ptr.h"
#include "playout/output_library.h"

namespace kestrum::virtual_output::test {

inline ComPtr<IOutputList> CreateList() {
    ComPtr<IOutputList> list;
    const HRESULT hr = CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                                        list.ReleaseAndGetVoidAddress());
    EXPECT_EQ(hr, S_OK);
    return list;
}

struct OpenedForTest {
    ComPtr<IOutputList> list;
    ComPtr<IVideoOutput> video;
    ComPtr<IVbiOutput> vbi;
    OpenedOutput control;
};

class VirtualOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        SetQuiet(true);
        SetClock(ClockKind::kStepped);
        // Every case needs the library. Without it (a missing registration,
        // a suite run by hand without its directory) each case stops here
        // with one message instead of failing on a null output later.
        if (!CreateList()) GTEST_FAIL() << "the virtual output cannot be created: is its registration in place?";
    }
    void TearDown() override { Reset(); }

    // Makes `entry` the only list entry and opens it.
    OpenedForTest Open(const OutputEntry& entry) {
        SetEntries({entry});
        return OpenIndex(0);
    }

    OpenedForTest OpenIndex(std::int32_t index) {
        OpenedForTest opened;
        opened.list = CreateList();
        if (!opened.list) return opened;
        ComPtr<IUnknown> object;
        EXPECT_EQ(opened.list->Open(index, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf()), S_OK);
        if (!object) return opened;
        EXPECT_EQ(object.As(IID_IVideoOutput, opened.video), S_OK);
        object.As(IID_IVbiOutput, opened.vbi);
        opened.control = LatestOutput(index);
        return opened;
    }

    static OutputEntry PresetEntry(const char* name) {
        auto entry = Preset(name);
        EXPECT_TRUE(entry.has_value()) << name;
        return entry.value_or(OutputEntry{});
    }

    // A small progressive format that keeps the tests fast.
    static OutputEntry SmallProgressive() {
        OutputEntry entry = PresetEntry("720p50");
        entry.video.width = 64;
        entry.video.height = 8;
        entry.vbiWidth = 64;
        return entry;
    }
    static OutputEntry SmallInterlaced() {
        OutputEntry entry = PresetEntry("625i50");
        entry.video.width = 64;
        entry.video.height = 10;
        entry.vbiWidth = 64;
        return entry;
    }
};

}  // namespace kestrum::virtual_output::test
