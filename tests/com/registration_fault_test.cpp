// Why a class could not be created: every registration fault gives its failure
// code and one line on stderr of its own, naming the folder, the file, the
// library or the entry point. None of them may block.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/com/com.h"
#include "support/portable.h"
#include "support/temp_directory.h"
#include "support/watchdog.h"
#include "test_server_ids.h"

namespace {

const std::string kRegistrationName = "{5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}.server";
const std::string kLinePrefix = "kestrum: cannot create class {5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}: ";

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Registers the test class in `dir` with `firstLine` and gives `dir`.
std::string RegisterIn(const std::string& dir, const std::string& firstLine) {
    WriteFile(dir + "/" + kRegistrationName, firstLine + "\n");
    return dir;
}

struct FaultCase {
    const char* label;
    // Sets the fault up under a fresh folder; gives the registration folder to use.
    std::string (*prepare)(const std::string& dir);
    HRESULT expected;
    // What the line names and what it says is wrong with it, <dir> standing
    // for the fresh folder.
    std::string names;
    std::string fault;
    bool needsFifo = false;
};

using kestrum::test::OnWindows;

const FaultCase kFaults[] = {
    {"NoRegistrationFolder", [](const std::string& dir) { return dir + "/missing"; }, REGDB_E_CLASSNOTREG,
     "the registration folder '<dir>/missing'", "does not exist"},
    {"FolderIsAFile",
     [](const std::string& dir) {
         WriteFile(dir + "/plain", "x");
         return dir + "/plain";
     },
     REGDB_E_CLASSNOTREG, "the registration folder '<dir>/plain'", "is a regular file, not a folder"},
    {"NoRegistrationFile", [](const std::string& dir) { return dir; }, REGDB_E_CLASSNOTREG,
     "the registration file '<dir>/{5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}.server'", "does not exist"},
    {"RegistrationIsAFifo",
     [](const std::string& dir) {
         kestrum::test::MakeFifo(dir + "/" + kRegistrationName);
         return dir;
     },
     REGDB_E_CLASSNOTREG,
     "the registration file '<dir>/{5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}.server'", "is a FIFO, not a regular file",
     true},
    {"RegistrationNamesNothing", [](const std::string& dir) { return RegisterIn(dir, ""); }, REGDB_E_CLASSNOTREG,
     "the registration file '<dir>/{5C1D7A20-4E3B-4F61-9A0D-217E55C408B3}.server'",
     "names no library: its first line is empty"},
    {"FolderPathTooLong", [](const std::string& dir) { return dir + "/" + std::string(300, 'd'); },
     REGDB_E_CLASSNOTREG, "the registration file '<dir>/ddd", "has a name that is too long"},
    {"MissingLibrary", [](const std::string& dir) { return RegisterIn(dir, "libabsent.so"); },
     CLASS_E_CLASSNOTAVAILABLE, "the server library '<dir>/libabsent.so'", "does not exist"},
    {"LibraryPathTooLong", [](const std::string& dir) { return RegisterIn(dir, std::string(300, 'l') + ".so"); },
     CLASS_E_CLASSNOTAVAILABLE, "the server library '<dir>/lll", "has a name that is too long"},
    {"NotASharedLibrary",
     [](const std::string& dir) {
         WriteFile(dir + "/notalib.so", std::string(4096, '#'));
         return RegisterIn(dir, "notalib.so");
     },
     // The loader's text follows; dlerror()'s names the file itself.
     CLASS_E_CLASSNOTAVAILABLE, "the server library '<dir>/notalib.so'",
     OnWindows() ? "cannot be loaded: " : "cannot be loaded: <dir>/notalib.so: "},
    {"LibraryWithoutEntry", [](const std::string& dir) { return RegisterIn(dir, KESTRUM_TEST_NO_ENTRY_PATH); },
     CLASS_E_CLASSNOTAVAILABLE, std::filesystem::path(KESTRUM_TEST_NO_ENTRY_PATH).filename().string() + "'",
     "has no entry point DllGetClassObject"},
    {"LibraryIsAFifo",
     [](const std::string& dir) {
         kestrum::test::MakeFifo(dir + "/fifo.so");
         return RegisterIn(dir, "fifo.so");
     },
     CLASS_E_CLASSNOTAVAILABLE, "the server library '<dir>/fifo.so'", "is a FIFO, not a regular file", true},
    {"LibraryIsADirectory",
     [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/folder.so");
         return RegisterIn(dir, "folder.so");
     },
     CLASS_E_CLASSNOTAVAILABLE, "the server library '<dir>/folder.so'", "is a directory, not a regular file"},
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Initialised as a Windows program is, where a class the folder lacks is
// looked for in the system's registry too.
class RegistrationFaultTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override {
        CoSetRegistryDirectory(nullptr);
        CoUninitialize();
    }

    // Creates the test class through `registry`; the result, and what was
    // written on stderr meanwhile.
    static HRESULT CreateThrough(const std::string& registry, std::string& reported) {
        Watchdog watchdog("creation through " + registry, 10);
        CoSetRegistryDirectory(registry.c_str());
        void* object = &object;
        testing::internal::CaptureStderr();
        const HRESULT hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &object);
        reported = testing::internal::GetCapturedStderr();
        if (SUCCEEDED(hr))
            static_cast<IUnknown*>(object)->Release();
        else
            EXPECT_EQ(object, nullptr);
        return hr;
    }
};

TEST_F(RegistrationFaultTest, EachFaultFailsWithOneLineOfItsOwn) {
    std::set<std::string> reasons;
    std::size_t faultsRun = 0;
    for (const FaultCase& fault : kFaults) {
        SCOPED_TRACE(fault.label);
        if (fault.needsFifo && !kestrum::test::HasFifos()) continue;  // no FIFOs on this system
        ++faultsRun;
        TempDirectory dir;
        ASSERT_FALSE(dir.Path().empty());
        const std::string registry = fault.prepare(dir.Path());
        std::string reported;
        EXPECT_EQ(CreateThrough(registry, reported), fault.expected);

        // One line, with the prefix, naming what is wrong.
        ASSERT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
        ASSERT_EQ(reported.back(), '\n');
        ASSERT_EQ(reported.rfind(kLinePrefix, 0), 0u) << reported;
        const std::string reason = Replace(reported.substr(kLinePrefix.size()), dir.Path(), "<dir>");
        const auto named = reason.find(fault.names);
        EXPECT_NE(named, std::string::npos) << reason;
        EXPECT_NE(reason.find(fault.fault, named), std::string::npos) << reason;
        EXPECT_LT(reason.size(), 800u) << "long paths are cut";
        // The system's text says what it failed on ("Bad EXE format for %1").
        EXPECT_EQ(reason.find("%1"), std::string::npos) << reason;
        reasons.insert(reason);
    }
    EXPECT_EQ(reasons.size(), faultsRun) << "two faults read alike";
}

TEST_F(RegistrationFaultTest, SuccessSaysNothingAndAFixedFaultIsForgotten) {
    TempDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string library = dir.Path() + "/server.so";
    std::filesystem::create_directory(library);
    RegisterIn(dir.Path(), "server.so");
    std::string reported;
    EXPECT_EQ(CreateThrough(dir.Path(), reported), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_NE(reported.find("is a directory"), std::string::npos) << reported;

    // The same path, now a real library: loaded, and not a word.
    std::filesystem::remove(library);
    std::filesystem::copy_file(KESTRUM_TEST_SERVER_PATH, library);
    EXPECT_EQ(CreateThrough(dir.Path(), reported), S_OK);
    EXPECT_EQ(reported, "");
    EXPECT_EQ(CreateThrough(dir.Path(), reported), S_OK);
    EXPECT_EQ(reported, "");
}

}  // namespace
