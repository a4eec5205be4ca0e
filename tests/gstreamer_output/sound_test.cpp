// The preview's sound: a PulseAudio server of the test's own (started and
// stopped by process id, with a null sink), the output playing into it, and
// what the null sink's monitor gives back must be a 400 Hz tone.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

class SoundServer {
public:
    SoundServer() : folder_(ScratchFolder()) {
        socket_ = folder_ + "/native";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("PULSE_RUNTIME_PATH", folder_.c_str(), 1);
            setenv("HOME", folder_.c_str(), 1);
            const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "--use-pid-file=no", "--system=false", "--log-level=error", "-L", "module-null-sink sink_name=kestrum_null", "-L",
                   protocol.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int wait = 0; wait < 100 && access(socket_.c_str(), F_OK) != 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready_ = pid_ > 0 && access(socket_.c_str(), F_OK) == 0;
    }
    ~SoundServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool Ready() const { return ready_; }
    std::string Server() const { return "unix:" + socket_; }

private:
    std::string folder_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Mono 16-bit samples from the null sink's monitor, about `count` of them.
std::vector<std::int16_t> Record(const std::string& server, std::size_t count) {
    const std::string description = "pulsesrc server=" + server +
                                    " device=kestrum_null.monitor ! audioconvert ! audioresample ! "
                                    "audio/x-raw,format=S16LE,rate=48000,channels=1 ! appsink name=out sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline) return {};
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    std::vector<std::int16_t> samples;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (samples.size() < count && std::chrono::steady_clock::now() < end) {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 200 * GST_MSECOND);
        if (!sample) continue;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            for (std::size_t at = 0; at + 1 < map.size; at += 2)
                samples.push_back(static_cast<std::int16_t>(map.data[at] | (map.data[at + 1] << 8)));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return samples;
}

TEST(GstSoundTest, ThePreviewSoundsA400HzTone) {
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) GTEST_SKIP() << "pulseaudio is not installed";
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    SoundServer server;
    ASSERT_TRUE(server.Ready());
    setenv("PULSE_SERVER", server.Server().c_str(), 1);

    OpenedGst opened =
        OpenWith("720p50,size=64x8,channels=2,sink=preview,video-sink=fakesink,audio-sink=pulsesink:Sound");
    ASSERT_EQ(opened.openResult, S_OK);
    std::vector<std::int16_t> samples;
    {
        Feeder feeder(opened.video.Get(), 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // past the start-up silence
        samples = Record(server.Server(), 48000);
    }
    opened.vbi = {};
    opened.video = {};
    SetConfigurationText(std::nullopt);
    unsetenv("PULSE_SERVER");

    ASSERT_GE(samples.size(), 24000u);
    // Upward zero crossings over the recording give the frequency.
    std::size_t crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    int peak = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        peak = std::max(peak, std::abs(int{samples[i]}));
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 10u);
    const double hertz = 48000.0 * static_cast<double>(crossings - 1) / static_cast<double>(lastCrossing - firstCrossing);
    EXPECT_NEAR(hertz, 400.0, 4.0);
    EXPECT_GT(peak, 16000) << "a tone, not noise";
}

}  // namespace
}  // namespace kestrum::gst_output::test
