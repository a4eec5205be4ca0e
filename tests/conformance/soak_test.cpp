// Fifty Start/Stop cycles as the program makes them (open, frame event,
// frames ahead, a few played, release): the process's file descriptors and
// threads come back to where they were. The first cycle is left out of the
// level, since a library may make a few things once (GStreamer's registry
// and thread pools, a library's worker) and keep them.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "conformance_test.h"
#include "support/watchdog.h"

namespace kestrum::conformance {
namespace {

constexpr int kCycles = 50;
// What may come and go beside a cycle: a thread of a pool that ends a moment
// later, a descriptor another thread has open just then.
constexpr int kTolerance = 2;
// A cycle plays a few frames of a fast SD format, put close ahead: a
// cycle's cost is the library's own start and stop.
constexpr const char* kSoakEntry = "525i59.94,channels=2";
constexpr std::uint64_t kAhead = 3;
constexpr std::uint64_t kFramesPerCycle = 2;
constexpr int kSettleLimitMs = 5000 * KESTRUM_TEST_SLOWDOWN;

struct Level {
    int descriptors = 0;
    int threads = 0;
};

int Entries(const char* folder) {
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        ++count;
    return count;
}

Level Now() { return {Entries("/proc/self/fd"), Entries("/proc/self/task")}; }

// The level once what the last release ended has gone (bounded).
Level Settled(const Level& target) {
    Level level = Now();
    for (int waited = 0; waited < kSettleLimitMs && (level.descriptors > target.descriptors + kTolerance ||
                                                     level.threads > target.threads + kTolerance);
         waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        level = Now();
    }
    return level;
}

using SoakTest = OutputConformance;

TEST_P(SoakTest, StartStopCyclesLeaveNoDescriptorsOrThreadsBehind) {
    const Watchdog watchdog("fifty start/stop cycles", 100 * KESTRUM_TEST_SLOWDOWN);
    Select(kSoakEntry);
    Level level;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            OpenedOutput output = Open();
            ASSERT_EQ(output.openResult, S_OK);
            ASSERT_TRUE(output.video);
            const UniqueHandle event = OpenFrameEvent(list_.Get());
            // A frame the output has passed meanwhile is refused; it plays on.
            const std::uint64_t first = output.Position() + kAhead;
            for (std::uint64_t p = first; p < first + kFramesPerCycle; ++p) SendFrame(output, p, picture_);
            ASSERT_TRUE(WaitForPosition(output, event.Get(), first + kFramesPerCycle, 5000 * KESTRUM_TEST_SLOWDOWN));
        }
        if (cycle == 0) {
            level = Settled(Now());
            continue;
        }
        const Level now = Settled(level);
        ASSERT_LE(now.descriptors, level.descriptors + kTolerance) << "descriptors after " << cycle + 1 << " cycles";
        ASSERT_LE(now.threads, level.threads + kTolerance) << "threads after " << cycle + 1 << " cycles";
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, SoakTest, ::testing::ValuesIn(OutputLibraries()), LibraryName);

}  // namespace
}  // namespace kestrum::conformance
