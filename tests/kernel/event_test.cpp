// Named events: the table by name, access rights, waits and reset modes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/kernel/event.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A name no other test uses, so cases never meet in the table.
std::u16string UniqueName(const char16_t* stem) {
    static std::atomic<int> next{0};
    std::u16string name = u"Kestrum.Test.";
    name += stem;
    for (char digit : std::to_string(next++)) name += static_cast<char16_t>(digit);
    return name;
}

// Polls `condition` for up to five seconds (a guard against hangs, not a timing check).
template <class Condition>
bool Eventually(Condition condition) {
    const auto deadline = Clock::now() + 5s;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(EventTable, OpenFindsOnlyLiveNames) {
    const auto name = UniqueName(u"Open");
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, name.c_str()), nullptr);

    UniqueHandle created(CreateEventW(nullptr, false, false, name.c_str()));
    ASSERT_TRUE(created);
    UniqueHandle opened(OpenEventW(SYNCHRONIZE, false, name.c_str()));
    EXPECT_TRUE(opened);

    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, nullptr), nullptr);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, u""), nullptr);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, UniqueName(u"Unknown").c_str()), nullptr);
    // Names compare exactly: case and a trailing character matter.
    std::u16string other = name;
    other[0] = u'k';
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, other.c_str()), nullptr);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, (name + u" ").c_str()), nullptr);
}

TEST(EventTable, NameGoesWithTheLastHandle) {
    const auto name = UniqueName(u"Last");
    UniqueHandle created(CreateEventW(nullptr, true, false, name.c_str()));
    UniqueHandle opened(OpenEventW(SYNCHRONIZE, false, name.c_str()));
    ASSERT_TRUE(opened);
    created.Reset();
    UniqueHandle again(OpenEventW(SYNCHRONIZE, false, name.c_str()));
    EXPECT_TRUE(again);
    opened.Reset();
    again.Reset();
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, name.c_str()), nullptr);

    // A new event under the old name starts afresh.
    UniqueHandle fresh(CreateEventW(nullptr, true, false, name.c_str()));
    EXPECT_EQ(WaitForSingleObject(fresh.Get(), 0), WAIT_TIMEOUT);
}

TEST(EventTable, CreatingAnExistingNameOpensIt) {
    const auto name = UniqueName(u"Twice");
    UniqueHandle first(CreateEventW(nullptr, true, false, name.c_str()));
    UniqueHandle second(CreateEventW(nullptr, false, true, name.c_str()));  // arguments ignored
    ASSERT_TRUE(second);
    EXPECT_EQ(WaitForSingleObject(second.Get(), 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(first.Get()));
    EXPECT_EQ(WaitForSingleObject(second.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second.Get(), 0), WAIT_OBJECT_0);  // still manual reset
}

TEST(EventTable, UnnamedEventsAreSeparate) {
    UniqueHandle a(CreateEventW(nullptr, true, false, nullptr));
    UniqueHandle b(CreateEventW(nullptr, true, false, u""));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(SetEvent(a.Get()));
    EXPECT_EQ(WaitForSingleObject(a.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b.Get(), 0), WAIT_TIMEOUT);
}

struct AccessCase {
    const char* label;
    std::uint32_t access;
    bool canModify;
    bool canWait;
};

TEST(EventAccess, RightsGateSetResetAndWait) {
    const AccessCase cases[] = {
        {"synchronize only", SYNCHRONIZE, false, true},
        {"modify only", EVENT_MODIFY_STATE, true, false},
        {"both", SYNCHRONIZE | EVENT_MODIFY_STATE, true, true},
        {"all", EVENT_ALL_ACCESS, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto name = UniqueName(u"Access");
        UniqueHandle owner(CreateEventW(nullptr, true, true, name.c_str()));
        UniqueHandle opened(OpenEventW(c.access, false, name.c_str()));
        ASSERT_TRUE(opened);
        EXPECT_EQ(ResetEvent(opened.Get()), c.canModify);
        EXPECT_EQ(SetEvent(opened.Get()), c.canModify);
        EXPECT_EQ(WaitForSingleObject(opened.Get(), 0), c.canWait ? WAIT_OBJECT_0 : WAIT_FAILED);
    }
}

TEST(EventAccess, NullAndClosedHandlesFail) {
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(ResetEvent(nullptr));
    EXPECT_FALSE(CloseHandle(nullptr));

    HANDLE event = CreateEventW(nullptr, true, true, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
}

TEST(EventWait, TimeoutIsHonoured) {
    UniqueHandle event(CreateEventW(nullptr, false, false, nullptr));
    const auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event.Get(), 50), WAIT_TIMEOUT);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 50ms);
    EXPECT_LT(elapsed, 5s);
}

TEST(EventWait, ZeroTimeoutPolls) {
    UniqueHandle event(CreateEventW(nullptr, false, false, nullptr));
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event.Get()));
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT);  // auto reset consumed it
}

TEST(EventWait, SetFromAnotherThreadWakesAWaiter) {
    const auto name = UniqueName(u"Wake");
    UniqueHandle owner(CreateEventW(nullptr, false, false, name.c_str()));
    UniqueHandle waitOnly(OpenEventW(SYNCHRONIZE, false, name.c_str()));
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        SetEvent(owner.Get());
    });
    EXPECT_EQ(WaitForSingleObject(waitOnly.Get(), INFINITE), WAIT_OBJECT_0);
    setter.join();
}

// Two threads wait (up to five seconds) on one event; counts who got through.
class TwoWaiters {
public:
    explicit TwoWaiters(HANDLE event) {
        for (auto& thread : threads_)
            thread = std::thread([this, event] {
                if (WaitForSingleObject(event, 5000) == WAIT_OBJECT_0) ++released;
            });
    }
    ~TwoWaiters() {
        for (auto& thread : threads_) thread.join();
    }
    TwoWaiters(const TwoWaiters&) = delete;
    TwoWaiters& operator=(const TwoWaiters&) = delete;

    std::atomic<int> released{0};

private:
    std::thread threads_[2];
};

TEST(EventReset, ManualResetReleasesEveryWaiterAndStaysSet) {
    UniqueHandle event(CreateEventW(nullptr, true, false, nullptr));
    {
        TwoWaiters waiters(event.Get());
        ASSERT_TRUE(SetEvent(event.Get()));
        EXPECT_TRUE(Eventually([&] { return waiters.released == 2; }));
    }
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event.Get()));
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT);
}

TEST(EventReset, AutoResetReleasesOneWaiterPerSet) {
    UniqueHandle event(CreateEventW(nullptr, false, false, nullptr));
    {
        TwoWaiters waiters(event.Get());
        ASSERT_TRUE(SetEvent(event.Get()));
        EXPECT_TRUE(Eventually([&] { return waiters.released >= 1; }));
        std::this_thread::sleep_for(50ms);  // room for a wrong second release
        EXPECT_EQ(waiters.released, 1);
        ASSERT_TRUE(SetEvent(event.Get()));
        EXPECT_TRUE(Eventually([&] { return waiters.released == 2; }));
    }
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT);
}

TEST(UniqueHandle, ClosesOnceAndFollowsMoves) {
    const auto name = UniqueName(u"Unique");
    UniqueHandle keeper(CreateEventW(nullptr, true, false, name.c_str()));  // keeps the name alive
    HANDLE raw = OpenEventW(SYNCHRONIZE, false, name.c_str());
    ASSERT_NE(raw, nullptr);
    {
        UniqueHandle a(raw);
        UniqueHandle b(std::move(a));
        EXPECT_FALSE(a);
        a.Reset();  // empty: closes nothing
        UniqueHandle c;
        c = std::move(b);
        auto& self = c;
        c = std::move(self);  // self-move keeps the handle
        EXPECT_EQ(c.Get(), raw);
        EXPECT_EQ(WaitForSingleObject(raw, 0), WAIT_TIMEOUT) << "handle closed early";
    }
    EXPECT_FALSE(CloseHandle(raw)) << "the holder did not close its handle";

    UniqueHandle replaced(OpenEventW(SYNCHRONIZE, false, name.c_str()));
    HANDLE first = replaced.Get();
    replaced.Reset(OpenEventW(SYNCHRONIZE, false, name.c_str()));
    EXPECT_FALSE(CloseHandle(first)) << "Reset did not close the old handle";
    EXPECT_EQ(WaitForSingleObject(replaced.Get(), 0), WAIT_TIMEOUT);

    keeper.Reset();
    replaced.Reset();
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, name.c_str()), nullptr);
}

}  // namespace
