// The namespaces the network tests make are claimed, not derived from the
// process id: a number another run holds, or one whose veth name a crashed
// run left behind, is passed over for the next, and what the other run
// holds is still there after this one is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_namespace.h"

namespace kestrum::test {
namespace {

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

class TestNamespaceClaim : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root (ip netns)";
        first_.emplace();
        if (!first_->Permitted()) GTEST_SKIP() << "'ip netns add' is not permitted here: " << first_->Error();
        ASSERT_TRUE(first_->Made()) << first_->Error();
    }
    // The number after the first claim's, as the claim steps on.
    int Next() const { return (first_->Number() + 1) % TestNamespace::kNumbers; }

    std::optional<TestNamespace> first_;
};

TEST_F(TestNamespaceClaim, ANumberAnotherRunHoldsIsPassedOverAndLeftAlone) {
    {
        const TestNamespace second(first_->Number());
        ASSERT_TRUE(second.Made()) << second.Error();
        EXPECT_NE(second.Number(), first_->Number());
        EXPECT_TRUE(Exists("/run/netns/" + second.Name()));
    }
    EXPECT_TRUE(Exists("/run/netns/" + first_->Name())) << "the other run's namespace was removed";
    EXPECT_EQ(QuietShell("ip link show " + first_->Outside()), 0) << "the other run's veth was removed";
    EXPECT_EQ(first_->RunInside("ip link show " + first_->Inside()), 0);
}

TEST_F(TestNamespaceClaim, AVethNameLeftBehindIsPassedOverAndLeftAlone) {
    // A crashed run's veth pair with no namespace: the name is free, its link is not.
    const int stale = Next();
    const std::string link = TestNamespace::OutsideOf(stale);
    ASSERT_EQ(QuietShell("ip link add " + link + " type veth peer name " + TestNamespace::InsideOf(stale)), 0);
    {
        const TestNamespace claimed(stale);
        ASSERT_TRUE(claimed.Made()) << claimed.Error();
        EXPECT_NE(claimed.Number(), stale);
        EXPECT_FALSE(Exists("/run/netns/" + TestNamespace::NameOf(stale))) << "the namespace tried was not removed";
    }
    EXPECT_EQ(QuietShell("ip link show " + link), 0) << "a link this run did not make was removed";
    QuietShell("ip link del " + link);
}

TEST_F(TestNamespaceClaim, WhatItMadeIsGoneWithIt) {
    const std::string name = first_->Name(), outside = first_->Outside();
    first_.reset();
    EXPECT_FALSE(Exists("/run/netns/" + name));
    EXPECT_NE(QuietShell("ip link show " + outside), 0);
}

}  // namespace
}  // namespace kestrum::test
