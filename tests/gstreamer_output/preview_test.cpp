// The preview on a virtual X display (Xvfb, started and stopped by process
// id), the output's window is captured with GStreamer's ximagesrc, and the
// picture on screen must be the wipe, moving.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "gst_test_support.h"
#include "gstreamer/support/headless_session.h"

namespace kestrum::gst_output::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 32;

// One grey-level screenshot of the top-left corner of the display DISPLAY
// names (ximagesrc keeps a copy of a display-name it is given for ever).
std::vector<std::uint8_t> Screenshot() {
    const std::string description = std::string("ximagesrc") +
                                    " startx=0 starty=0 endx=" + std::to_string(kWidth - 1) +
                                    " endy=" + std::to_string(kHeight - 1) +
                                    " use-damage=false num-buffers=1 ! videoconvert ! video/x-raw,format=GRAY8 ! "
                                    "appsink name=out sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline) return {};
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    std::vector<std::uint8_t> grey;
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Rows of GRAY8 are padded to 4 bytes; kWidth is a multiple of 4.
            grey.assign(map.data, map.data + std::min<std::size_t>(map.size, kWidth * kHeight));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return grey;
}

// The wipe's edge on the middle row: dark up to it, bright from it; -1 when
// the row is no wipe.
int EdgeOf(const std::vector<std::uint8_t>& grey) {
    if (grey.size() < std::size_t(kWidth * kHeight)) return -1;
    const std::uint8_t* row = &grey[std::size_t(kHeight / 2) * kWidth];
    int edge = 0;
    while (edge < kWidth && row[edge] < 40) ++edge;
    for (int x = edge; x < kWidth; ++x)
        if (row[x] < 215) return -1;
    return edge;
}

TEST(GstPreviewTest, TheWindowShowsTheMovingWipe) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    std::string error;
    const auto display = test_gst::VirtualDisplay::Start(error);
    ASSERT_TRUE(display) << error;
    setenv("DISPLAY", display->Name().c_str(), 1);

    OpenedGst opened = OpenWith("720p50,size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                ",pixels=8,sink=preview,video-sink=ximagesink,audio-sink=fakesink:Preview");
    ASSERT_EQ(opened.openResult, S_OK);
    int first = -1;
    int second = -1;
    {
        Feeder feeder(opened.video.Get(), 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        first = EdgeOf(Screenshot());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        second = EdgeOf(Screenshot());
    }
    opened.vbi = {};
    opened.video = {};
    SetConfigurationText(std::nullopt);
    unsetenv("DISPLAY");
    EXPECT_GE(first, 0) << "the screen shows a wipe";
    EXPECT_GE(second, 0) << "the screen shows a wipe";
    EXPECT_NE(first, second) << "and it moves";
}

}  // namespace
}  // namespace kestrum::gst_output::test
