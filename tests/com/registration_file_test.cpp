// What a registration file may hold, and what the runtime makes of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/com/com.h"
#include "support/portable.h"
#include "support/temp_directory.h"
#include "test_server_ids.h"

namespace {

// Builds the path where the runtime looks up a class: the directory, the braced id text and
// ".server". For CLSID_TestCounter the file name is
// "{5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}.server".
std::string RegistrationFile(const std::string& directory, const CLSID& clsid) {
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    return directory + "/" + name + ".server";
}

class RegistrationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means the directory could not be made. The runtime treats an empty setting
        // like none, so going on would test some other directory.
        ASSERT_FALSE(directory_.Path().empty());
        CoSetRegistryDirectory(directory_.Path().c_str());
    }
    // Null drops the setting before the fixture's destructor removes the directory it names.
    void TearDown() override { CoSetRegistryDirectory(nullptr); }

    void Register(const std::string& content) {
        // The temporary stream closes at the end of this statement, so the content is written
        // before Create() reads it. Binary mode keeps "\n" and "\r\n" as given, and opening
        // truncates, so a second call replaces the first content.
        std::ofstream(RegistrationFile(directory_.Path(), CLSID_TestCounter), std::ios::binary) << content;
    }
    HRESULT Create() {
        // Starts as a non-null address, so the null check after a failure shows that creation
        // cleared the pointer itself.
        void* object = &object;
        const HRESULT hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &object);
        if (SUCCEEDED(hr))
            static_cast<IUnknown*>(object)->Release();
        else
            EXPECT_EQ(object, nullptr);
        return hr;
    }

    TempDirectory directory_;
};

struct ContentCase {
    const char* label;
    // A std::string carries its length, which the case with a zero byte inside the line needs.
    std::string content;
    HRESULT expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.label; }

const std::string kServer = KESTRUM_TEST_SERVER_PATH;

class RegistrationContentTest : public RegistrationFileTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(RegistrationContentTest, GivesDefinedResult) {
    Register(GetParam().content);
    EXPECT_EQ(Create(), GetParam().expected);
}

// Two failures are told apart: REGDB_E_CLASSNOTREG when the file yields no usable path,
// CLASS_E_CLASSNOTAVAILABLE when it names a path but no library can be loaded from it. The labels
// become part of the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Contents, RegistrationContentTest,
    ::testing::Values(
        ContentCase{"AbsolutePath", kServer + "\n", S_OK},
        ContentCase{"WithoutNewline", kServer, S_OK},
        ContentCase{"WindowsLineEnd", kServer + "\r\n", S_OK},
        ContentCase{"LaterLinesIgnored", kServer + "\nsomething else\n", S_OK},
        ContentCase{"EmptyFile", "", REGDB_E_CLASSNOTREG},
        ContentCase{"EmptyFirstLine", "\n" + kServer + "\n", REGDB_E_CLASSNOTREG},
        ContentCase{"ZeroByteInLine", kServer + std::string(1, '\0') + "x\n", REGDB_E_CLASSNOTREG},
        ContentCase{"OverlongLine", std::string(5000, 'a') + "\n", REGDB_E_CLASSNOTREG},
        ContentCase{"NoSuchLibrary", "/nonexistent/libnothing.so\n", CLASS_E_CLASSNOTAVAILABLE},
        // The registration file itself: exists, but is no library.
        ContentCase{"NotALibrary", "{5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}.server\n", CLASS_E_CLASSNOTAVAILABLE}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(RegistrationFileTest, RelativePathIsTakenFromTheRegistrationDirectory) {
    // Resolving against the working directory instead would miss this link.
    std::filesystem::create_directory(directory_.Path() + "/lib");
    std::filesystem::copy_file(kServer, directory_.Path() + "/lib/server.so");
    Register("lib/server.so\n");
    EXPECT_EQ(Create(), S_OK);
}

TEST_F(RegistrationFileTest, OnlyRegularFilesCount) {
    const std::string file = RegistrationFile(directory_.Path(), CLSID_TestCounter);
    // The directory takes the exact name of the registration file, so a check for mere existence
    // would be fooled.
    ASSERT_TRUE(std::filesystem::create_directory(file));
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
    // Frees the name for the pipe below; the directory is empty, so a plain remove is enough.
    std::filesystem::remove(file);

    // A pipe without a writer must not block the reader.
    if (!kestrum::test::HasFifos()) GTEST_SKIP() << "no FIFOs on this system";
    ASSERT_TRUE(kestrum::test::MakeFifo(file));
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
}

TEST_F(RegistrationFileTest, FixedRegistrationIsPickedUpLater) {
    // Both attempts run in one process for the same class, so a remembered failure from the first
    // would make the second fail.
    Register("/nonexistent/libnothing.so\n");
    EXPECT_EQ(Create(), CLASS_E_CLASSNOTAVAILABLE);
    Register(kServer + "\n");
    EXPECT_EQ(Create(), S_OK);
}

}  // namespace
