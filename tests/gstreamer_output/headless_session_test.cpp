// The private X display and sound server the preview and sound tests run
// against: two displays side by side, each stopped with its owner, and a
// null sink whose monitor records what a real player played.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gstreamer/support/child_process.h"
#include "gstreamer/support/headless_session.h"

namespace kestrum::test_gst {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = std::chrono::seconds(15 * KESTRUM_TEST_SLOWDOWN);

TEST(HeadlessSession, TwoDisplaysRunSideBySideAndStopWithTheirOwners) {
    std::string error;
    auto first = VirtualDisplay::Start(error);
    ASSERT_TRUE(first) << error;
    auto second = VirtualDisplay::Start(error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(first->Name(), second->Name());
    const std::string socket = "/tmp/.X11-unix/X" + first->Name().substr(1);
    EXPECT_TRUE(std::filesystem::exists(socket)) << socket;
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "Xvfb removes its socket when stopped";
}

// A real-clock case: the tone plays in real time into the null sink.
TEST(HeadlessSession, RealClockNullSinkRecordsA400HzTone) {
    std::string error;
    auto sound = NullSoundServer::Start(error);
    ASSERT_TRUE(sound) << error;
    ChildOptions options;
    options.environment = {{"PULSE_SERVER", sound->ServerAddress()}};
    auto player = ChildProcess::Start({"gst-launch-1.0", "-q", "audiotestsrc", "freq=400", "is-live=true", "!",
                                       "audioconvert", "!", "pulsesink"},
                                      options);
    ASSERT_TRUE(player);
    std::this_thread::sleep_for(300ms);
    const std::vector<int16_t> recording = sound->RecordMonitor(1.0, kWait);
    ASSERT_GE(recording.size(), 48000u / 2) << "half a second at least";
    EXPECT_NEAR(ZeroCrossingFrequency(recording, 48000.0), 400.0, 8.0);
}

}  // namespace
}  // namespace kestrum::test_gst
