// Creation by class id through the build tree's test registration directory.
#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_ptr.h"
#include "test_server_ids.h"

namespace {

class CreateInstanceTest : public ::testing::Test {
protected:
    // Initialised as a Windows program is, where a class the folder lacks is
    // looked for in the system's registry too.
    void SetUp() override {
        CoInitialize(nullptr);
        CoSetRegistryDirectory(KESTRUM_TEST_REGISTRY_DIR);
    }
    void TearDown() override {
        CoSetRegistryDirectory(nullptr);
        CoUninitialize();
    }
};

TEST_F(CreateInstanceTest, CreatesRegisteredClassWithOneReference) {
    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, counter.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->References(), 1u);
    EXPECT_EQ(counter->LiveObjects(), 1u);
}

TEST_F(CreateInstanceTest, EachCallGivesANewObjectAndReleaseEndsIt) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &first), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<IUnknown*>(first)->Release(), 0u);
    auto* counter = static_cast<ITestCounter*>(second);
    EXPECT_EQ(counter->LiveObjects(), 1u);
    counter->Release();
}

struct FailureCase {
    const char* label;
    CLSID clsid;
    HRESULT expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class CreateInstanceFailureTest : public CreateInstanceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CreateInstanceFailureTest, FailsWithDefinedCodeAndNullObject) {
    void* object = &object;  // not null, so the test sees that it is cleared
    EXPECT_EQ(CoCreateInstance(GetParam().clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object), GetParam().expected);
    EXPECT_EQ(object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Registrations, CreateInstanceFailureTest,
    ::testing::Values(FailureCase{"Unregistered", CLSID_Unregistered, REGDB_E_CLASSNOTREG},
                      FailureCase{"MissingLibrary", CLSID_MissingLibrary, CLASS_E_CLASSNOTAVAILABLE},
                      FailureCase{"LibraryWithoutEntry", CLSID_NoEntry, CLASS_E_CLASSNOTAVAILABLE}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(CreateInstanceTest, UnknownInterfaceIsRefusedAndNothingLeaks) {
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_NotImplemented, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, counter.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(counter->LiveObjects(), 1u);  // the refused object was destroyed

    void* other = &other;
    EXPECT_EQ(counter->QueryInterface(IID_NotImplemented, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(counter->References(), 1u);
}

TEST_F(CreateInstanceTest, AggregationIsRefused) {
    ComPtr<ITestCounter> outer;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, outer.ReleaseAndGetVoidAddress()),
              S_OK);
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, outer.Get(), CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(outer->References(), 1u);
    EXPECT_EQ(outer->LiveObjects(), 1u);
}

TEST_F(CreateInstanceTest, NullOutParameterIsRefused) {
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(CreateInstanceTest, WorksOnThreadsThatNeverInitialised) {
    // Creation is lenient about CoInitialize; the library table is shared.
    std::vector<std::thread> threads;
    std::vector<HRESULT> results(2, E_FAIL);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            for (int round = 0; round < 20; ++round) {
                ComPtr<IUnknown> object;
                results[i] = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                                              object.ReleaseAndGetVoidAddress());
                if (FAILED(results[i])) return;
            }
        });
    for (auto& thread : threads) thread.join();
    for (HRESULT hr : results) EXPECT_EQ(hr, S_OK);
}

TEST_F(CreateInstanceTest, ObjectsOutliveUninitialise) {
    // On a thread of its own, so its CoUninitialize is that thread's last.
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ComPtr<ITestCounter> counter;
        ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                                   counter.ReleaseAndGetVoidAddress()),
                  S_OK);
        CoUninitialize();
        EXPECT_EQ(counter->References(), 1u);  // the server's code is still mapped
    }).join();
}

}  // namespace
