// With a real grandmaster: ptp4l in a network namespace the test makes
// (software timestamps, as this machine has no PTP hardware clock) and a
// follower ptp4l on this side of a veth pair. The output must take the
// follower only once it is locked on the PTP interface named, read the
// grandmaster from its management socket, name it in the SDP and stamp its
// frames with the grandmaster's time as it goes on the wire: on a system
// clock linuxptp's grandmaster announces an arbitrary timescale, and the
// follower steers the clock to that time with no UTC offset, so none is
// added back. A grandmaster told to announce the PTP timescale with a valid
// offset makes the follower report both and the offset it takes off. The
// namespace, the veth pair and the daemons are removed even when the test
// fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "outputs/st2110/time/media_clock.h"
#include "outputs/st2110/time/ptp_client.h"
#include "outputs/st2110/time/ptp_lock.h"
#include "outputs/st2110/time/timescale.h"
#include "st2110_test_support.h"
#include "support/test_namespace.h"

extern char** environ;

namespace kestrum::st2110::test {
namespace {

// A daemon owned by its process id: stopped (SIGTERM, then SIGKILL) and
// reaped by the destructor.
class Daemon {
public:
    explicit Daemon(const std::vector<std::string>& argv, const std::string& logPath) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Daemon() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 40; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

using kestrum::test::QuietShell;
using kestrum::test::TestNamespace;

TEST(St2110PtpNamespaceTest, PlaysOnTheGrandmastersTimescale) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (QuietShell("command -v ptp4l") != 0) GTEST_SKIP() << "ptp4l is not installed (linuxptp)";
    char folderTemplate[] = "/tmp/kestrum-st2110-ptp-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    {
        const TestNamespace net;
        if (!net.Permitted()) GTEST_SKIP() << "'ip netns add' is not permitted here: " << net.Error();
        ASSERT_TRUE(net.Made()) << "cannot make a test namespace: " << net.Error();
        const std::string gmSocket = folder + "/gm.sock", followerSocket = folder + "/follower.sock";
        Daemon grandmaster({"ip", "netns", "exec", net.Name(), "ptp4l", "-i", net.Inside(), "-S", "-2", "-m",
                            "--priority1=100", "--uds_address=" + gmSocket},
                           folder + "/gm.log");
        Daemon follower({"ptp4l", "-i", net.Outside(), "-S", "-2", "-s", "-m", "--uds_address=" + followerSocket},
                        folder + "/follower.log");
        ASSERT_TRUE(grandmaster.Started() && follower.Started());

        // Until the follower's servo has locked (its port in SLAVE state) the
        // output must refuse it, as it must refuse a PTP interface ptp4l
        // does not run.
        PtpStatus status;
        std::string error = "no answer yet";
        const PtpRequirement onOutside{followerSocket, 0, net.Outside()};
        for (int i = 0; i < 120 && !error.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (QueryPtp(followerSocket, 0, 500, status, error) == 0) error = PtpLockFault(status, onOutside);
        }
        ASSERT_EQ(error, "") << "the follower did not lock to the grandmaster";
        const std::string entry = "1080p50,size=64x8,pixels=8,clock=ptp,ptp-socket=" + followerSocket;
        OpenedSt2110 elsewhere = OpenWith(entry + ",ptp-interface=lo,sdp=" + folder + ":PTP");
        EXPECT_EQ(elsewhere.openResult, E_FAIL) << "ptp4l runs no port on lo";
        elsewhere = {};

        const std::uint16_t videoPort = FreeUdpPort();
        UdpCapture capture(videoPort);
        OpenedSt2110 opened = OpenWith(entry + ",ptp-interface=" + net.Outside() + ",video-port=" +
                                       std::to_string(videoPort) + ",sdp=" + folder + ":PTP");
        ASSERT_EQ(opened.openResult, S_OK);
        std::stringstream sdp;
        sdp << std::ifstream(opened.control.SdpFiles().at(0)).rdbuf();
        EXPECT_NE(sdp.str().find("a=ts-refclk:ptp=IEEE1588-2008:" + ClockIdentitySdpText(status.grandmaster) + ":0"),
                  std::string::npos)
            << sdp.str();

        // linuxptp's grandmaster on a system clock: an arbitrary timescale.
        EXPECT_FALSE(status.ptpTimescale);
        // Each frame's first packet names the frame that starts, on the
        // grandmaster's time (the system clock the follower steers, with
        // nothing added), just before it arrived. The capture stamps the
        // system clock.
        const auto packets = capture.Receive(400, 5000);
        ASSERT_GE(packets.size(), 100u);
        const FrameRate rate{50, 1};
        std::size_t checked = 0;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            if (!RtpMarker(packets[i - 1])) continue;
            const std::uint64_t frame = FirstFrameAtOrAfter(packets[i].systemNs, rate) - 1;
            bool found = false;
            for (std::uint64_t f = frame - 2; f <= frame; ++f)
                found = found || RtpTimestampOfFrame(f, rate, 90000) == RtpTimestamp(packets[i]);
            EXPECT_TRUE(found) << "timestamp " << RtpTimestamp(packets[i]) << " is not the system clock's frame "
                               << frame << " (a UTC offset added?)";
            ++checked;
        }
        EXPECT_GE(checked, 10u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(St2110PtpNamespaceTest, APtpTimescaleGrandmasterIsReadWithTheOffsetPtp4lTakesOff) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (QuietShell("command -v ptp4l") != 0 || QuietShell("command -v pmc") != 0)
        GTEST_SKIP() << "ptp4l or pmc is not installed (linuxptp)";
    char folderTemplate[] = "/tmp/kestrum-st2110-ptp-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    {
        const TestNamespace net;
        if (!net.Permitted()) GTEST_SKIP() << "'ip netns add' is not permitted here: " << net.Error();
        ASSERT_TRUE(net.Made()) << "cannot make a test namespace: " << net.Error();
        const std::string gmSocket = folder + "/gm.sock", followerSocket = folder + "/follower.sock";
        Daemon grandmaster({"ip", "netns", "exec", net.Name(), "ptp4l", "-i", net.Inside(), "-S", "-2", "-m",
                            "--priority1=100", "--uds_address=" + gmSocket},
                           folder + "/gm.log");
        // Both daemons share this machine's system clock, which the
        // grandmaster's UTC times labelled PTP would have a steering
        // follower step by the offset: this one only reports.
        Daemon follower({"ptp4l", "-i", net.Outside(), "-S", "-2", "-s", "-m", "--free_running=1",
                         "--uds_address=" + followerSocket},
                        folder + "/follower.log");
        ASSERT_TRUE(grandmaster.Started() && follower.Started());
        // The grandmaster announces the PTP timescale, UTC offset 37 s,
        // valid and traceable (as one with a GPS receiver would); told
        // again until the follower reports it, as it may not be up at first.
        const std::string setTimeProperties =
            "pmc -u -b 0 -s " + gmSocket + " -i " + folder + "/pmc.sock " +
            "'SET GRANDMASTER_SETTINGS_NP clockClass 6 clockAccuracy 0x21 offsetScaledLogVariance 0x4e5d "
            "currentUtcOffset 37 leap61 0 leap59 0 currentUtcOffsetValid 1 ptpTimescale 1 "
            "timeTraceable 1 frequencyTraceable 1 timeSource 0x20'";
        PtpStatus status;
        std::string error;
        bool announced = false;
        for (int i = 0; i < 120 && !announced; ++i) {
            if (i % 4 == 0) QuietShell(setTimeProperties);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            announced = QueryPtp(followerSocket, 0, 500, status, error) == 0 && status.gmPresent && status.ptpTimescale;
        }
        ASSERT_TRUE(announced) << "the follower never took the grandmaster's PTP timescale: " << error;
        EXPECT_TRUE(status.utcOffsetValid);
        EXPECT_TRUE(status.timeTraceable);
        EXPECT_EQ(status.currentUtcOffset, 37);
        ASSERT_TRUE(status.ptp4lUtcOffset.has_value()) << "ptp4l did not say its own UTC offset";
        EXPECT_EQ(*status.ptp4lUtcOffset, 37);
        const Timescale scale = GrandmasterTimescale(status);
        EXPECT_EQ(scale.aheadOfUtcS, 37) << scale.description;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace kestrum::st2110::test
