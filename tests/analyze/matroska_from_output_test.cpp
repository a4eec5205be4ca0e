// The GStreamer output's own file (sink=file), played on the real clock
// with the wipe and the tone, read back by the analyser: the start-up and
// end gaps are no faults, every picture's wipe and the tone are judged, and
// the sound is aligned with the pictures. A frame the busy machine made the
// output miss is black and silent in the file and is named as such.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "analyze/analyze_run.h"
#include "gstreamer_output/gst_test_support.h"

namespace kestrum::analyze_test {
namespace {

using gst_output::test::Feeder;
using gst_output::test::OpenedGst;
using gst_output::test::OpenWith;
using gst_output::test::TempDir;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(MatroskaFromOutputTest, TheOutputsFileIsJudgedPictureByPictureAndAligned) {
    const TempDir scratch;
    ASSERT_TRUE(scratch.Valid());
    const std::string file = scratch.File("played.mkv");
    OpenedGst opened = OpenWith("720p50,size=64x8,channels=2,sink=file,file=" + file + ":File");
    ASSERT_EQ(opened.openResult, S_OK);
    {
        Feeder feeder(opened.video.Get(), 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    }
    opened.vbi = {};
    opened.video = {};  // finishes the file
    const std::uint64_t missing = opened.control.Stats().framesMissing;  // the end gap among them
    gst_output::SetConfigurationText(std::nullopt);

    analyze::RunOptions options;
    std::string out;
    ASSERT_EQ(analyze::ParseArguments({file, "--json"}, options, out), 0) << out;
    const std::atomic<bool> stop{false};
    const int status = analyze::Run(options, out, stop, nullptr);
    ASSERT_NE(status, 2) << out;
    EXPECT_NE(out.find("\"essence\":\"video\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"essence\":\"audio\""), std::string::npos) << out;
    // Only what the output itself counted missing may be a fault: a black
    // picture, and the silence in its place breaking the tone.
    const std::size_t faults = Count(out, "\"kind\":");
    const std::size_t black = Count(out, "a frame missing at the output");
    EXPECT_LE(black, missing) << out;
    EXPECT_EQ(faults, black + Count(out, "\"kind\":\"tone-break\"")) << out;
    EXPECT_LE(Count(out, "\"kind\":\"tone-break\""), black) << out;
    if (black == 0) {
        EXPECT_EQ(status, 0) << out;
    }
    // The sound of every frame judged lies where its picture says.
    // (The feeder's wipe counts the output's positions, not from 0 as the
    // playout does: the first pictures may not say a frame number.)
    const std::string judged = "\"avLagSamples\":{\"count\":";
    const std::size_t lag = out.find(judged);
    ASSERT_NE(lag, std::string::npos) << out;
    EXPECT_GE(std::stoul(out.substr(lag + judged.size())), 20u) << out;
    EXPECT_NE(out.find("\"min\":0,\"mean\":0,\"max\":0", lag), std::string::npos) << out;
}

}  // namespace
}  // namespace kestrum::analyze_test
