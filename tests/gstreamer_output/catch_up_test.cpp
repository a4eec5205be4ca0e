// The catch-up after a late frame at SD, HD and UHD on a made-up clock: the
// process's system clock is a GstTestClock, which the output's pipeline
// takes, so the position moves only when the test lets a frame period pass.
// A frame whose position passes while it is filled is refused; position + 2,
// filled with a full-size picture while the clock stands, is taken and
// played, and so is every frame after it. Nothing here depends on the
// machine's speed, so it holds under the sanitizers on a busy 2-core machine.
#include <gst/check/gsttestclock.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

// The made-up clock as the process's system clock while the case runs.
class MadeUpClock {
public:
    MadeUpClock() {
        gst_init(nullptr, nullptr);
        clock_ = gst_test_clock_new();
        gst_system_clock_set_default(clock_);
    }
    ~MadeUpClock() {
        gst_system_clock_set_default(nullptr);
        gst_object_unref(clock_);
    }
    MadeUpClock(const MadeUpClock&) = delete;
    MadeUpClock& operator=(const MadeUpClock&) = delete;

    // Lets the output's next frame period pass once its time line waits for
    // it; false when it never waited.
    bool Tick() {
        GstTestClock* test = GST_TEST_CLOCK(clock_);
        if (!gst_test_clock_timed_wait_for_multiple_pending_ids(test, 1, 5000 * KESTRUM_TEST_SLOWDOWN, nullptr))
            return false;
        return gst_test_clock_crank(test) != FALSE;
    }

private:
    GstClock* clock_ = nullptr;
};

std::uint64_t Pushed(const Statistics& s) { return s.framesPlayed + s.framesMissing + s.framesBeforeFirst; }

// Lets one frame period pass and waits (bounded) until the time line has
// moved the position and pushed the frame of the new one, so the position
// and the counts read next are those of that tick.
bool TickAndWait(MadeUpClock& clock, const OpenedOutput& control) {
    const std::uint64_t before = Pushed(control.Stats());
    if (!clock.Tick()) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5 * KESTRUM_TEST_SLOWDOWN);
    while (Pushed(control.Stats()) < before + 1) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class GstCatchUpTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { SetConfigurationText(std::nullopt); }

    // BeginFrame, full-size pictures (a frame, or both fields) and audio;
    // the EndFrame answer is the caller's to ask for.
    HRESULT Fill(IVideoOutput* out, std::uint64_t position) {
        if (const HRESULT begin = out->BeginFrame(position, 0); begin != S_OK) return begin;
        const bool progressive = format_.progressiveMarkerA < 0.001 && format_.progressiveMarkerB < 0.001;
        const std::int32_t lines = progressive ? format_.height : format_.height / 2;
        const auto picture = WipeUyvy(format_.width, lines, WipeOf(position, format_.width));
        const auto size = static_cast<std::int32_t>(picture.size());
        const std::int32_t pitch = format_.width * 2;
        HRESULT put = S_OK;
        if (progressive) {
            put = out->PutVideoFrame(picture.data(), size, pitch, kVideoFormat8Bit422);
        } else {
            for (std::int32_t field = 0; field < 2 && put == S_OK; ++field)
                put = out->PutVideoField(picture.data(), size, pitch, kVideoFormat8Bit422, field);
        }
        return put;
    }

    TempDir folder_;
    VideoFormat format_{};
};

TEST_P(GstCatchUpTest, ALateFrameIsRefusedAndPositionPlusTwoPlaysOn) {
    MadeUpClock clock;
    test_gst::WriteTextFile(folder_.File("video.tail"), "fakesink");
    test_gst::WriteTextFile(folder_.File("audio.tail"), "fakesink");
    OpenedGst opened = OpenWith(std::string(GetParam()) + ",sink=pipeline,video-tail-file=" +
                                folder_.File("video.tail") + ",audio-tail-file=" + folder_.File("audio.tail") +
                                ":Catch-up");
    ASSERT_EQ(opened.openResult, S_OK) << "the set-up could not open the output on the made-up clock";
    IVideoOutput* out = opened.video.Get();
    ASSERT_EQ(out->GetVideoFormat(&format_), S_OK);
    // One period lets the time line start: from then on it moves only here.
    ASSERT_TRUE(TickAndWait(clock, opened.control))
        << "the set-up failed: the output's time line does not wait on the made-up clock";
    const std::uint64_t start = opened.control.Position();

    // Late on purpose: the frame for start + 1 is open while the clock
    // passes it.
    ASSERT_EQ(Fill(out, start + 1), S_OK);
    ASSERT_TRUE(TickAndWait(clock, opened.control));
    ASSERT_EQ(opened.control.Position(), start + 1);
    EXPECT_EQ(out->EndFrame(), S_FALSE) << "a frame whose time passed was taken";
    EXPECT_EQ(opened.control.Stats().lateCommits, 1u);

    // Position + 2, filled while the clock stands, is taken and played.
    const std::uint64_t caughtUp = opened.control.Position() + 2;
    ASSERT_EQ(Fill(out, caughtUp), S_OK);
    EXPECT_EQ(out->EndFrame(), S_OK) << "the catch-up frame was not taken";
    const std::uint64_t playedBefore = opened.control.Stats().framesPlayed;
    while (opened.control.Position() < caughtUp)
        ASSERT_TRUE(TickAndWait(clock, opened.control)) << "the time line stopped at " << opened.control.Position();
    EXPECT_EQ(opened.control.Stats().framesPlayed, playedBefore + 1) << "the catch-up frame was not played";

    // Playout goes on: frames sent two ahead are taken and played, none missing.
    const std::uint64_t missingBefore = opened.control.Stats().framesMissing;
    constexpr int kFrames = 10;
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::uint64_t position = opened.control.Position();
        ASSERT_EQ(Fill(out, position + 2), S_OK);
        EXPECT_EQ(out->EndFrame(), S_OK) << "frame " << position + 2;
        if (frame == 0) {
            ASSERT_EQ(Fill(out, position + 1), S_OK);  // the one between the catch-up frame and the first
            EXPECT_EQ(out->EndFrame(), S_OK);
        }
        ASSERT_TRUE(TickAndWait(clock, opened.control));
        ASSERT_EQ(opened.control.Position(), position + 1) << "one period, one frame";
    }
    const Statistics stats = opened.control.Stats();
    EXPECT_EQ(stats.framesPlayed, playedBefore + 1 + kFrames);
    EXPECT_EQ(stats.framesMissing, missingBefore);
    EXPECT_EQ(stats.rejectedPuts + stats.refusals + stats.busErrors, 0u);
    EXPECT_EQ(stats.lateCommits, 1u);
}

std::string FormatName(const ::testing::TestParamInfo<const char*>& format) {
    std::string name = format.param;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Formats, GstCatchUpTest, ::testing::Values("625i50", "1080i59.94", "2160p50"), FormatName);

}  // namespace
}  // namespace kestrum::gst_output::test
