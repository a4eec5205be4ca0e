// Opening and closing, the time line, and positions without a frame.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gst_test_support.h"
#include "platform/kernel/event.h"

namespace kestrum::gst_output::test {
namespace {

// A small Matroska file in the test's folder: no display, no sound server.
std::string FileConfig(const TempDir& folder) {
    return "720p50,size=64x8,channels=2,sink=file,file=" + folder.File("out.mkv") + ":Test|file";
}

// A pipeline tail that takes whatever comes and shows nothing.
std::string WriteTail(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    test_gst::WriteTextFile(path, "fakesink sync=true");
    return path;
}

std::uint64_t Pushed(const Statistics& s) { return s.framesPlayed + s.framesMissing + s.framesBeforeFirst; }

class GstOpenTest : public ::testing::Test {
protected:
    void TearDown() override { SetConfigurationText(std::nullopt); }
    TempDir folder_;
};

TEST_F(GstOpenTest, TheTimeLineFollowsThePositionAndSignalsTheFrameEvent) {
    OpenedGst opened = OpenWith(FileConfig(folder_));
    ASSERT_EQ(opened.openResult, S_OK);
    ASSERT_TRUE(opened.video);
    ComPtr<IOutputEvents> events;
    ASSERT_EQ(opened.list.As(IID_IOutputEvents, events), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(events->GetFrameEventName(0, &name), S_OK);
    UniqueHandle event(OpenEventW(SYNCHRONIZE, false, name));
    SysFreeString(name);
    ASSERT_TRUE(event);

    const std::uint64_t p0 = opened.control.Position();
    const std::uint64_t pushed0 = Pushed(opened.control.Stats());
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(WaitForSingleObject(event.Get(), 5000), WAIT_OBJECT_0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::uint64_t p1 = 0;
    std::int64_t reserved = -1;
    ASSERT_EQ(opened.video->GetPosition(&p1, &reserved), S_OK);
    EXPECT_EQ(reserved, 0);
    EXPECT_GE(p1, p0 + 5);
    // Every tick pushed one frame (black and silence here): the counts follow
    // the position, give or take the tick in flight.
    const std::uint64_t pushed1 = Pushed(opened.control.Stats());
    EXPECT_LE(pushed1 - pushed0, p1 - p0 + 1);
    EXPECT_GE(pushed1 - pushed0 + 1, p1 - p0);
    EXPECT_EQ(opened.control.Stats().framesPlayed, 0u);

    EXPECT_FALSE(opened.control.Released());
    opened.vbi = {};
    opened.video = {};
    EXPECT_TRUE(opened.control.Released());
    const std::uint64_t stopped = opened.control.Position();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(opened.control.Position(), stopped) << "the time line stops when the output is released";
}

TEST_F(GstOpenTest, CommittedFramesArePlayedAndGapsCountedMissing) {
    OpenedGst opened = OpenWith(FileConfig(folder_));
    ASSERT_EQ(opened.openResult, S_OK);
    Feeder feeder(opened.video.Get(), 10, [](std::uint64_t position) { return position % 10 == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    feeder.Stop();
    const std::uint64_t position = opened.control.Position();
    const Statistics stats = opened.control.Stats();
    ASSERT_GT(feeder.Committed(), 0u);
    const std::uint64_t first = feeder.FirstCommitted();
    const std::uint64_t lastPushed = position;  // the position is the last frame pushed
    std::uint64_t skipped = 0;
    for (std::uint64_t p = first; p <= lastPushed; ++p) skipped += p % 10 == 0;
    EXPECT_GT(stats.framesPlayed, 0u);
    EXPECT_GE(stats.framesMissing, skipped) << "every position left out goes out black and is counted";
    EXPECT_NEAR(static_cast<double>(stats.framesPlayed + stats.framesMissing),
                static_cast<double>(lastPushed - first + 1), 1.0);
    EXPECT_EQ(stats.rejectedPuts, 0u);
    EXPECT_EQ(stats.busErrors, 0u);
}

// The presets' own shapes: interlaced, 10-bit, 8 channels. The caps of every
// essence must be accepted downstream (a refusal shows up as a bus error).
TEST_F(GstOpenTest, PresetFormatsNegotiateWithTheirSinks) {
    for (const char* preset : {"1080i50", "525i59.94", "720p59.94,pixels=8"}) {
        SCOPED_TRACE(preset);
        const TempDir scratch;
        const std::string folder = scratch.Path();
        for (const std::string& sink : {"sink=file,file=" + folder + "/out.mkv",
                                       "sink=pipeline,video-tail-file=" + WriteTail(folder, "video.tail") +
                                           ",audio-tail-file=" + WriteTail(folder, "audio.tail")}) {
            SCOPED_TRACE(sink);
            OpenedGst opened = OpenWith(std::string(preset) + "," + sink);
            ASSERT_EQ(opened.openResult, S_OK);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            const Statistics stats = opened.control.Stats();
            EXPECT_GT(stats.framesBeforeFirst, 0u);
            EXPECT_EQ(stats.busErrors, 0u);
            EXPECT_EQ(stats.busWarnings, 0u);
        }
    }
}

TEST_F(GstOpenTest, FrameCallsFollowTheRulesOfEveryOutput) {
    OpenedGst opened = OpenWith(FileConfig(folder_));
    ASSERT_EQ(opened.openResult, S_OK);
    IVideoOutput* out = opened.video.Get();
    std::uint64_t position = 0;
    std::int64_t reserved = 0;
    ASSERT_EQ(out->GetPosition(&position, &reserved), S_OK);

    EXPECT_EQ(out->BeginFrame(0, 0), S_FALSE) << "the startup probe is behind";
    EXPECT_EQ(out->BeginFrame(position + 10000, 0), S_FALSE) << "beyond the queue's depth";
    EXPECT_EQ(out->EndFrame(), E_UNEXPECTED);
    const std::vector<std::uint8_t> picture = WipeUyvy(64, 8, 3);
    EXPECT_EQ(out->PutVideoFrame(picture.data(), 1024, 128, kVideoFormat8Bit422), E_UNEXPECTED);

    const std::uint64_t target = position + 20;
    ASSERT_EQ(out->BeginFrame(target, 0), S_OK);
    EXPECT_EQ(out->PutVideoFrame(picture.data(), 1024, 127, kVideoFormat8Bit422), E_INVALIDARG);
    EXPECT_EQ(out->PutVideoField(picture.data(), 512, 128, kVideoFormat8Bit422, 0), E_INVALIDARG);
    EXPECT_EQ(out->PutVideoFrame(nullptr, 1024, 128, kVideoFormat8Bit422), E_POINTER);
    EXPECT_EQ(out->PutVideoFrame(picture.data(), 1024, 128, kVideoFormat8Bit422), S_OK);
    // A VBI line that passes the checks is taken, though no sink here
    // carries ancillary data.
    ASSERT_TRUE(opened.vbi);
    const std::vector<std::uint8_t> line = KeepAliveLine(1, kVbiFormat10Bit);
    EXPECT_EQ(opened.vbi->PutVbiLine(line.data(), static_cast<std::int32_t>(line.size()), kVbiFormat10Bit, 3, 0), S_OK);
    EXPECT_EQ(out->EndFrame(), S_OK);
    EXPECT_EQ(out->BeginFrame(target, 0), S_FALSE) << "already committed";
    EXPECT_EQ(opened.control.Stats().rejectedPuts, 4u);
    EXPECT_EQ(opened.control.Stats().probes, 1u);
}

}  // namespace
}  // namespace kestrum::gst_output::test
