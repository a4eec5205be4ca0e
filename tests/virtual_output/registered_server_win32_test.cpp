// The virtual output as a real registered in-process server: regsvr32
// registers it machine-wide, the system's component runtime creates it from
// the registry (no registration folder), and what it hands out is the
// system's own: a named kernel event the program opens by name, and strings
// the system's allocator frees. Bad registrations fail cleanly.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/com/server_registry.h"
#include "platform/kernel/event.h"
#include "support/portable.h"
#include "system_registry_win32.h"
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

constexpr char kClassText[] = "{2934125D-8DB2-483F-BCFC-0FEE30F2E533}";
const std::string kLinePrefix = std::string("kestrum: cannot create class ") + kClassText + ": ";

class RegisteredServerTest : public VirtualOutputTest {
protected:
    // One registration for the program, as an installer would make it.
    static void SetUpTestSuite() {
        kestrum::test::UnsetVariable(kRegistryDirectoryVariable);
        CoSetRegistryDirectory(nullptr);
        registered_ = system::Regsvr32(KESTRUM_VIRTUAL_OUTPUT_PATH, false) == 0;
    }
    static void TearDownTestSuite() { system::Regsvr32(KESTRUM_VIRTUAL_OUTPUT_PATH, true); }

    void SetUp() override {
        CoInitialize(nullptr);
        VirtualOutputTest::SetUp();
        ASSERT_TRUE(registered_) << "regsvr32 /s did not register the virtual output";
        ASSERT_EQ(kestrum::com::RegistryDirectory(), "") << "creation must go through the system's registry";
    }
    void TearDown() override {
        VirtualOutputTest::TearDown();
        CoUninitialize();
    }

    static inline bool registered_ = false;
};

TEST_F(RegisteredServerTest, RegistrationIsMachineWideAndThreadingModelBoth) {
    std::string path;
    std::string model;
    ASSERT_TRUE(system::MachineWideServer(kClassText, path, model));
    EXPECT_EQ(path, system::FullPath(KESTRUM_VIRTUAL_OUTPUT_PATH));
    EXPECT_EQ(model, "Both");
    EXPECT_FALSE(system::PerUserClassExists(kClassText)) << "per-user classes are invisible to wine";
}

// The event the server made is a real named event: the program's kernel
// layer opens it by its name. The name itself is a string of the system's
// allocator, whose length prefix the system reads and which it frees.
TEST_F(RegisteredServerTest, FrameEventOpensByNameAndItsNameIsASystemString) {
    SetClock(ClockKind::kReal);
    OpenedForTest opened = Open(SmallProgressive());
    ASSERT_TRUE(opened.video);
    ComPtr<IOutputEvents> events;
    ASSERT_EQ(opened.list.As(IID_IOutputEvents, events), S_OK);

    BSTR name = nullptr;
    ASSERT_EQ(events->GetFrameEventName(0, &name), S_OK);
    ASSERT_NE(name, nullptr);
    const std::u16string text(name);
    EXPECT_EQ(text, opened.control.FrameEventName());
    EXPECT_EQ(system::SystemStringByteLen(name), text.size() * sizeof(char16_t));
    UniqueHandle event(OpenEventW(SYNCHRONIZE, false, name));
    system::SystemFreeString(name);

    ASSERT_TRUE(event) << "the server's event cannot be opened by its name";
    EXPECT_EQ(WaitForSingleObject(event.Get(), 2000), WAIT_OBJECT_0);
    EXPECT_FALSE(SetEvent(event.Get())) << "opened for waiting only";
}

// Created through the registry, fed from another thread on the real clock
// until 50 frames have played; the output's own checks find them clean.
TEST_F(RegisteredServerTest, PlaysFiftyFramesOnItsRealClock) {
    SetClock(ClockKind::kReal);
    const OutputEntry entry = SmallInterlaced();
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.video);
    ASSERT_TRUE(opened.vbi);
    UniqueHandle event(OpenEventW(SYNCHRONIZE, false, opened.control.FrameEventName().c_str()));
    ASSERT_TRUE(event);

    constexpr std::uint64_t kFrames = 50;
    {
        FeedingThread worker(opened.video.Get(), opened.vbi.Get(), entry, event.Get());
        // 50 frames take a second; a busy machine gets a minute.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60 * KESTRUM_TEST_SLOWDOWN);
        while (opened.control.Stats().framesPlayed < kFrames && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const Statistics stats = opened.control.Stats();
    EXPECT_GE(stats.framesPlayed, kFrames);
    EXPECT_EQ(stats.rejectedPuts, 0u);
    EXPECT_EQ(stats.pictureFaults, 0u);
    EXPECT_EQ(stats.wipeJumps, 0u);
    EXPECT_EQ(stats.toneBreaks, 0u);
    EXPECT_GE(stats.packets, 1u);
    EXPECT_EQ(stats.packets, stats.packetsValid);
}

// No registration, a registry entry that names a missing library, or a
// library without the entry point: creation as discovery asks for it fails
// with a failure code, a null object and one line naming the class and
// telling the cause apart (the missing library by its path), and nothing
// crashes.
TEST_F(RegisteredServerTest, BadRegistrationsFailCleanlyAndSayWhy) {
    const std::string missing = system::FullPath(KESTRUM_VIRTUAL_OUTPUT_PATH) + ".absent.dll";
    struct Row {
        const char* label;
        std::string library;  // empty: the class is not registered at all
        std::string cause;    // what the line must say
    } const rows[] = {
        {"NotRegistered", "", "the class is not registered (the system's registry has no HKEY_CLASSES_ROOT\\CLSID\\"},
        {"MissingLibrary", missing, "the server library '" + missing + "' does not exist"},
        {"LibraryWithoutEntry", KESTRUM_TEST_NO_ENTRY_PATH, "has no entry point DllGetClassObject"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if (row.library.empty()) {
            system::RemoveClass(kClassText);
        } else {
            ASSERT_TRUE(system::RegisterServerPath(kClassText, row.library));
        }
        void* object = &object;
        testing::internal::CaptureStderr();
        const HRESULT hr = CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList, &object);
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(reported.rfind(kLinePrefix, 0), 0u) << reported;
        EXPECT_NE(reported.find(row.cause), std::string::npos) << reported;
        EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    }
    // Back to the good registration for the cases after this one.
    EXPECT_EQ(system::Regsvr32(KESTRUM_VIRTUAL_OUTPUT_PATH, false), 0);
    EXPECT_TRUE(CreateList());
}

}  // namespace
}  // namespace kestrum::virtual_output::test
