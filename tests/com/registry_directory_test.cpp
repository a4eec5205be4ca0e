// Which registration directory creation reads: explicit setting, then the
// environment, then "comreg" beside the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/com.h"
#include "platform/com/registry_posix.h"
#include "temp_directory.h"
#include "test_server_ids.h"

namespace {

class RegistryDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv(kRegistryDirectoryVariable)) saved_ = value;
    }
    void TearDown() override {
        CoSetRegistryDirectory(nullptr);
        if (saved_)
            setenv(kRegistryDirectoryVariable, saved_->c_str(), 1);
        else
            unsetenv(kRegistryDirectoryVariable);
    }

    static HRESULT CreateCounter() {
        void* object = nullptr;
        const HRESULT hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &object);
        if (object) static_cast<IUnknown*>(object)->Release();
        return hr;
    }

    std::optional<std::string> saved_;
    TempDirectory empty_;
};

TEST_F(RegistryDirectoryTest, ExplicitSettingComesBeforeEnvironment) {
    setenv(kRegistryDirectoryVariable, empty_.Path().c_str(), 1);
    CoSetRegistryDirectory(KESTRUM_TEST_REGISTRY_DIR);
    EXPECT_EQ(CreateCounter(), S_OK);

    CoSetRegistryDirectory(nullptr);
    EXPECT_EQ(kestrum::com::RegistryDirectory(), empty_.Path());
    EXPECT_EQ(CreateCounter(), REGDB_E_CLASSNOTREG);

    setenv(kRegistryDirectoryVariable, KESTRUM_TEST_REGISTRY_DIR, 1);
    EXPECT_EQ(CreateCounter(), S_OK);
}

TEST_F(RegistryDirectoryTest, EmptySettingAndEmptyVariableFallBackBesideExecutable) {
    const std::string expected = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/comreg";
    CoSetRegistryDirectory("");
    setenv(kRegistryDirectoryVariable, "", 1);
    EXPECT_EQ(kestrum::com::RegistryDirectory(), expected);
    unsetenv(kRegistryDirectoryVariable);
    EXPECT_EQ(kestrum::com::RegistryDirectory(), expected);
}

}  // namespace
