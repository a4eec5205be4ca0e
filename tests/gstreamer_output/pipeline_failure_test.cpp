// A pipeline that fails while it plays (a tail that gives up, a disk that is
// full): the summary counts what reached the sink, not what came due, and
// says that the product is incomplete; nothing piles up behind the failure;
// and a Matroska file is finished when it can still be written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the output has counted a failure.
bool WaitForFailure(const OpenedOutput& control) {
    for (int i = 0; i < 100 * KESTRUM_TEST_SLOWDOWN; ++i) {
        if (control.Stats().pipelineFailed) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Releases the output and gives what it said meanwhile.
std::string Release(OpenedGst& opened) {
    testing::internal::CaptureStderr();
    opened.vbi = {};
    opened.video = {};
    return testing::internal::GetCapturedStderr();
}

// Seconds of video ffprobe reads in `file` from its frames; -1 when it reads none.
double ProbedSeconds(const std::string& file, const std::string& folder) {
    const std::string out = folder + "/probe.txt";
    const std::string probe = "timeout -k 2 30 ffprobe -v error -select_streams v:0 -count_frames "
                              "-show_entries stream=nb_read_frames -of csv=p=0 " + file + " > " + out + " 2>/dev/null";
    if (std::system(probe.c_str()) != 0) return -1;
    std::ifstream in(out);
    double frames = -1;
    in >> frames;
    return frames / 50.0;
}

// The duration the file declares, as a player shows it; -1 when none.
double DeclaredSeconds(const std::string& file, const std::string& folder) {
    const std::string out = folder + "/duration.txt";
    const std::string probe = "timeout -k 2 30 ffprobe -v error -show_entries format=duration -of csv=p=0 " + file +
                              " > " + out + " 2>/dev/null";
    if (std::system(probe.c_str()) != 0) return -1;
    std::ifstream in(out);
    double seconds = -1;
    in >> seconds;
    return seconds;
}

class GstPipelineFailureTest : public ::testing::Test {
protected:
    void TearDown() override { SetConfigurationText(std::nullopt); }
    TempDir folder_;
};

// The video tail gives up after 25 pictures; the audio tail goes on.
TEST_F(GstPipelineFailureTest, AFailingTailCountsWhatReachedTheSink) {
    const std::string videoTail = folder_.File("video.tail");
    const std::string audioTail = folder_.File("audio.tail");
    test_gst::WriteTextFile(videoTail, "identity error-after=25 ! fakesink sync=true");
    test_gst::WriteTextFile(audioTail, "fakesink sync=true");
    OpenedGst opened = OpenWith("720p50,size=64x8,channels=2,sink=pipeline,video-tail-file=" + videoTail +
                                ",audio-tail-file=" + audioTail + ":Failing|tail");
    ASSERT_EQ(opened.openResult, S_OK);
    OpenedOutput control = opened.control;
    {
        Feeder feeder(opened.video.Get(), 8);
        ASSERT_TRUE(WaitForFailure(control));
        std::this_thread::sleep_for(1s);  // 50 more frames come due and go nowhere
    }
    const std::string said = Release(opened);
    const Statistics stats = control.Stats();
    EXPECT_TRUE(stats.pipelineFailed);
    EXPECT_GE(stats.busErrors, 1u);
    EXPECT_GE(stats.framesReachedSink, 24u);
    EXPECT_LE(stats.framesReachedSink, 26u);
    EXPECT_GE(stats.framesPlayed + stats.framesMissing + stats.framesBeforeFirst, stats.framesReachedSink + 25);
    EXPECT_TRUE(stats.finished) << "the end-of-stream passes the failed element to its sink";
    const std::string expected = "the pipeline failed: " + std::to_string(stats.framesReachedSink) +
                                 " frames reached the sink; ";
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    EXPECT_NE(said.find("what the pipeline tails wrote is incomplete (finished up to the failure)"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("frames played"), std::string::npos) << "no count of what went nowhere: " << said;
}

// The file may grow to 96 KiB (RLIMIT_FSIZE, as a full disk refuses writes);
// it fails within a second or two at 64x8 with two channels.
class GstFullDiskTest : public GstPipelineFailureTest {
protected:
    void SetUp() override {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        Limit(96 * 1024);
    }
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &saved_);
        GstPipelineFailureTest::TearDown();
    }
    void Limit(rlim_t bytes) {
        rlimit limit = saved_;
        limit.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    void Unlimit() { ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved_), 0); }

    // Plays into the file until the write fails and a second after; with
    // `roomAgain` the disk has room again before the output is released.
    void PlayUntilFull(bool roomAgain, Statistics& stats, std::string& said) {
        OpenedGst opened = OpenWith("720p50,size=64x8,channels=2,sink=file,file=" + file_ + ":Full|disk");
        ASSERT_EQ(opened.openResult, S_OK);
        OpenedOutput control = opened.control;
        {
            Feeder feeder(opened.video.Get(), 8);
            ASSERT_TRUE(WaitForFailure(control));
            std::this_thread::sleep_for(1s);
        }
        if (roomAgain) Unlimit();
        said = Release(opened);
        stats = control.Stats();
        Unlimit();
    }

    rlimit saved_{};
    const std::string file_ = folder_.File("out.mkv");
};

TEST_F(GstFullDiskTest, AFileThatCannotBeFinishedIsSaidIncomplete) {
    Statistics stats;
    std::string said;
    PlayUntilFull(false, stats, said);
    EXPECT_TRUE(stats.pipelineFailed);
    EXPECT_FALSE(stats.finished);
    EXPECT_LT(stats.framesReachedSink + 25, stats.framesPlayed + stats.framesMissing + stats.framesBeforeFirst);
    EXPECT_NE(said.find("the file '" + file_ + "' is incomplete and could not be finished"), std::string::npos) << said;
}

// Room again by the time the output is released: the muxer finishes the
// file, which then declares what it holds, not a guess from its size.
TEST_F(GstFullDiskTest, AFileIsFinishedWhenItCanStillBeWritten) {
    Statistics stats;
    std::string said;
    PlayUntilFull(true, stats, said);
    EXPECT_TRUE(stats.pipelineFailed);
    EXPECT_TRUE(stats.finished);
    EXPECT_NE(said.find("the file '" + file_ + "' is incomplete (finished up to the failure)"), std::string::npos)
        << said;
    const double held = ProbedSeconds(file_, folder_.Path());
    const double declared = DeclaredSeconds(file_, folder_.Path());
    ASSERT_GT(held, 0.0);
    EXPECT_NEAR(declared, held, 0.2) << "the file declares " << declared << " s and holds " << held << " s";
    EXPECT_LE(held * 50.0, static_cast<double>(stats.framesReachedSink) + 1.0);
}

}  // namespace
}  // namespace kestrum::gst_output::test
