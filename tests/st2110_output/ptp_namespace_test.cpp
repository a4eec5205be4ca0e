// On the PTP timescale with a real grandmaster: ptp4l in a network namespace
// the test makes (software timestamps, as this machine has no PTP hardware
// clock) and a follower ptp4l on this side of a veth pair. The output must
// take the follower only once it is locked on the PTP interface named, read
// the grandmaster from its management socket, name it in the SDP and stamp
// its frames on the PTP timescale (UTC + the offset the grandmaster
// announces). The namespace, the veth pair and both daemons are
// removed even when the test fails.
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
#include "st2110_test_support.h"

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

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A namespace with one end of a veth pair in it; both go in the destructor.
class VethNamespace {
public:
    explicit VethNamespace(const std::string& tag)
        : name_("kst-" + tag), inside_("kst" + tag + "b"), outside_("kst" + tag + "a") {
        ok_ = Shell("ip netns add " + name_) == 0 &&
              Shell("ip link add " + outside_ + " type veth peer name " + inside_) == 0 &&
              Shell("ip link set " + inside_ + " netns " + name_) == 0 && Shell("ip link set " + outside_ + " up") == 0 &&
              Shell("ip netns exec " + name_ + " ip link set " + inside_ + " up") == 0;
    }
    ~VethNamespace() {
        Shell("ip link del " + outside_);
        Shell("ip netns del " + name_);
    }
    bool Ok() const { return ok_; }
    const std::string& Name() const { return name_; }
    const std::string& Inside() const { return inside_; }
    const std::string& Outside() const { return outside_; }

private:
    std::string name_, inside_, outside_;
    bool ok_ = false;
};

TEST(St2110PtpNamespaceTest, PlaysOnTheGrandmastersTimescale) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (Shell("command -v ptp4l") != 0) GTEST_SKIP() << "ptp4l is not installed (linuxptp)";
    char folderTemplate[] = "/tmp/kestrum-st2110-ptp-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string tag = std::to_string(getpid() % 100000);
    {
        VethNamespace net(tag);
        ASSERT_TRUE(net.Ok());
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

        // Each frame's first packet names the frame that starts, on the PTP
        // timescale, just before it arrived.
        const auto packets = capture.Receive(400, 5000);
        ASSERT_GE(packets.size(), 100u);
        const FrameRate rate{50, 1};
        const std::int64_t utcOffsetNs = std::int64_t{status.currentUtcOffset} * 1'000'000'000;
        std::size_t checked = 0;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            if (!RtpMarker(packets[i - 1])) continue;
            // The capture's clock is the kernel's TAI clock; its offset here is 0.
            const std::int64_t ptpArrival = PtpNsFromTaiClock(packets[i].arrivalNs, 0, status.currentUtcOffset);
            const std::uint64_t frame = FirstFrameAtOrAfter(ptpArrival, rate) - 1;
            bool found = false;
            for (std::uint64_t f = frame - 2; f <= frame; ++f)
                found = found || RtpTimestampOfFrame(f, rate, 90000) == RtpTimestamp(packets[i]);
            EXPECT_TRUE(found) << "timestamp " << RtpTimestamp(packets[i]) << " with UTC offset " << utcOffsetNs;
            ++checked;
        }
        EXPECT_GE(checked, 10u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace kestrum::st2110::test
