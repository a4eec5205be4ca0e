// The preview's sound: a PulseAudio server of the test's own (started and
// stopped by process id, with a null sink), the output playing into it, and
// what the null sink's monitor gives back must be a 400 Hz tone.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "gst_test_support.h"
#include "gstreamer/support/headless_session.h"

namespace kestrum::gst_output::test {
namespace {

// Mono 16-bit samples from the null sink's monitor, about `count` of them,
// through GStreamer's pulsesrc (parec's recordings of this sink came with
// gaps that a steady tone does not have).
std::vector<std::int16_t> Record(const std::string& server, std::size_t count) {
    const std::string description = "pulsesrc server=" + server + " device=" +
                                    test_gst::NullSoundServer::kSinkName +
                                    ".monitor ! audioconvert ! audioresample ! "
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
    std::string error;
    const auto server = test_gst::NullSoundServer::Start(error);
    ASSERT_TRUE(server) << error;
    setenv("PULSE_SERVER", server->ServerAddress().c_str(), 1);

    OpenedGst opened =
        OpenWith("720p50,size=64x8,channels=2,sink=preview,video-sink=fakesink,audio-sink=pulsesink:Sound");
    ASSERT_EQ(opened.openResult, S_OK);
    std::vector<std::int16_t> samples;
    {
        Feeder feeder(opened.video.Get(), 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // past the start-up silence
        samples = Record(server->ServerAddress(), 48000);
    }
    opened.vbi = {};
    opened.video = {};
    SetConfigurationText(std::nullopt);
    unsetenv("PULSE_SERVER");

    ASSERT_GE(samples.size(), 24000u);
    int peak = 0;
    for (std::int16_t sample : samples) peak = std::max(peak, std::abs(int{sample}));
    EXPECT_NEAR(test_gst::ZeroCrossingFrequency(samples, 48000.0), 400.0, 4.0);
    EXPECT_GT(peak, 16000) << "a tone, not noise";
}

}  // namespace
}  // namespace kestrum::gst_output::test
