// kestrum-analyze --live as an engineer runs it on a receiving machine: the
// ST 2110 library plays on 127.0.0.1, the analyser captures "lo" with the
// SDP files the library wrote, shows its progress line while it runs, and
// Ctrl+C (SIGINT) makes it print the summary with its verdict line and end
// with the verdict's status. Faults a busy machine may cause (a frame the
// output skipped) may show in the verdict; what must hold is that the
// interrupt gives a summary of what arrived, never exit 2 or a hang.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gstreamer/support/child_process.h"
#include "st2110_output/st2110_test_support.h"

namespace kestrum::st2110::test {
namespace {

using namespace std::chrono_literals;
using test_gst::ChildOptions;
using test_gst::ChildProcess;
using test_gst::ReadTextFile;
using test_gst::TempDir;

TEST(St2110LiveAnalyserLoopbackTest, ProgressWhileItRunsAndTheSummaryOnCtrlC) {
    const TempDir folder;
    ASSERT_TRUE(folder.Valid());
    const std::uint16_t videoPort = FreeUdpPort();
    const std::uint16_t audioPort = FreeUdpPort();
    const std::uint16_t ancPort = FreeUdpPort();
    // Each packet a datagram of its own: on loopback the kernel passes a
    // segmented send to the capture unsplit.
    OpenedSt2110 opened =
        OpenWith("625i50,size=64x8,clock=local,segmentation=off,address=127.0.0.1,video-port=" +
                 std::to_string(videoPort) + ",audio-port=" + std::to_string(audioPort) +
                 ",anc-port=" + std::to_string(ancPort) + ",sdp=" + folder.Path() + ":Live");
    ASSERT_EQ(opened.openResult, S_OK);
    const std::vector<std::string> sdp = opened.control.SdpFiles();
    ASSERT_EQ(sdp.size(), 3u);

    ChildOptions options;
    options.stdoutPath = folder.File("summary.txt");
    options.stderrPath = folder.File("progress.txt");
    std::vector<std::string> argv{KESTRUM_ANALYZE_PROGRAM, "--live", "lo"};
    argv.insert(argv.end(), sdp.begin(), sdp.end());
    auto analyser = ChildProcess::Start(argv, options);
    ASSERT_TRUE(analyser);
    Feeder feeder(opened, 6);

    // The progress line comes once a second; wait for two (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * KESTRUM_TEST_SLOWDOWN);
    std::string progress;
    while (std::chrono::steady_clock::now() < deadline && analyser->Running()) {
        progress = ReadTextFile(folder.File("progress.txt"));
        if (progress.find("\r2 s: ") != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    int status = -1;
    if (!analyser->Running()) {
        ASSERT_TRUE(analyser->WaitExit(1s, status));
        const std::string why = ReadTextFile(folder.File("progress.txt"));
        if (status == 2 && why.find("ermi") != std::string::npos) GTEST_SKIP() << "capture on lo is not permitted here: " << why;
        FAIL() << "the analyser ended before Ctrl+C with " << status << ": " << why;
    }
    EXPECT_NE(progress.find("datagrams"), std::string::npos) << "no progress line: " << progress;
    EXPECT_NE(progress.find("faults so far"), std::string::npos) << progress;

    ASSERT_EQ(::kill(analyser->Pid(), SIGINT), 0);
    ASSERT_TRUE(analyser->WaitExit(std::chrono::seconds(10 * KESTRUM_TEST_SLOWDOWN), status))
        << "the analyser did not end on Ctrl+C";
    feeder.Stop();
    const std::string summary = ReadTextFile(folder.File("summary.txt"));
    EXPECT_TRUE(status == 0 || status == 1) << "exit " << status << ": " << ReadTextFile(folder.File("progress.txt"));
    EXPECT_NE(summary.find("VERDICT: "), std::string::npos) << summary;
    // Every described stream is in the summary, with what arrived of it.
    for (const char* stream : {"video", "audio", "anc"})
        EXPECT_NE(summary.find(stream), std::string::npos) << stream << " missing from:\n" << summary;
    // A clean verdict must come with a status of 0, faults with 1.
    EXPECT_EQ(status == 0, summary.find("VERDICT: CLEAN") != std::string::npos) << summary;
}

}  // namespace
}  // namespace kestrum::st2110::test
