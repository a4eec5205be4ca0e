// Which registration directory creation reads: explicit setting, then the
// environment, then "comreg" beside the executable (on Windows, none: the
// system's registry serves).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/com.h"
#include "platform/com/server_registry.h"
#include "support/portable.h"
#include "support/temp_directory.h"
#include "test_server_ids.h"

namespace {

class RegistryDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the caller's value, because the tests overwrite the variable and later tests in
        // this process would see the change.
        if (const char* value = std::getenv(kRegistryDirectoryVariable)) saved_ = value;
        CoInitialize(nullptr);  // a class no folder registers is looked for in the system's registry on Windows
    }
    void TearDown() override {
        CoSetRegistryDirectory(nullptr);
        if (saved_)
            kestrum::test::SetVariable(kRegistryDirectoryVariable, *saved_);
        else
            kestrum::test::UnsetVariable(kRegistryDirectoryVariable);
        CoUninitialize();
    }

    // Creates the test object and releases it at once; the tests need just the result code, which
    // tells whether the directory in force registers the class.
    static HRESULT CreateCounter() {
        void* object = nullptr;
        const HRESULT hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &object);
        if (object) static_cast<IUnknown*>(object)->Release();
        return hr;
    }

    // Empty when the variable was not set at all, which differs from set to an empty text;
    // TearDown() unsets it in the first case and restores the text in the second.
    std::optional<std::string> saved_;
    // Holds no registrations, so a lookup that lands here ends in REGDB_E_CLASSNOTREG.
    TempDirectory empty_;
};

TEST_F(RegistryDirectoryTest, ExplicitSettingComesBeforeEnvironment) {
    // The variable names the empty directory, so S_OK below can come only from the explicit
    // setting.
    kestrum::test::SetVariable(kRegistryDirectoryVariable, empty_.Path());
    CoSetRegistryDirectory(KESTRUM_TEST_REGISTRY_DIR);
    EXPECT_EQ(CreateCounter(), S_OK);

    // Dropping the setting brings the environment back into force at once, without a restart.
    CoSetRegistryDirectory(nullptr);
    EXPECT_EQ(kestrum::com::RegistryDirectory(), empty_.Path());
    EXPECT_EQ(CreateCounter(), REGDB_E_CLASSNOTREG);

    kestrum::test::SetVariable(kRegistryDirectoryVariable, KESTRUM_TEST_REGISTRY_DIR);
    EXPECT_EQ(CreateCounter(), S_OK);
}

TEST_F(RegistryDirectoryTest, EmptySettingAndEmptyVariableFallBackBesideExecutable) {
    // /proc/self/exe links to the running program: for /build/bin/tests the expected directory is
    // /build/bin/comreg. The link is not read on Windows.
    const std::string expected =
        kestrum::test::OnWindows()
            ? std::string()
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/comreg";
    // An empty text counts as not set on both levels, so neither step may return "" as the
    // directory where a fallback exists.
    CoSetRegistryDirectory("");
    kestrum::test::SetVariable(kRegistryDirectoryVariable, "");
    EXPECT_EQ(kestrum::com::RegistryDirectory(), expected);
    kestrum::test::UnsetVariable(kRegistryDirectoryVariable);
    EXPECT_EQ(kestrum::com::RegistryDirectory(), expected);
}

}  // namespace
