// Entries an operator may get wrong: each is refused by Open with one line on
// stderr that says what is wrong, and nothing is left running.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "st2110/fake_ptp4l.h"
#include "st2110_test_support.h"
#include "support/temp_directory.h"

namespace kestrum::st2110::test {
namespace {

class St2110BadInputTest : public ::testing::Test {
protected:
    void TearDown() override { SetConfigurationText(std::nullopt); }
    TempDirectory folder_;
};

// ptp4l stand-ins with what a sender must not take for a grandmaster.
FakePtp4lState Following(std::vector<FakePort> ports, bool gmPresent = true) {
    FakePtp4lState state;
    state.gmPresent = gmPresent;
    state.ports = std::move(ports);
    return state;
}

TEST_F(St2110BadInputTest, EachIsRefusedWithOneLine) {
    // A port held by this test, for the source port of the video stream.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string held = std::to_string(ntohs(address.sin_port));

    const std::string base = "720p50,size=64x8,pixels=8,clock=local,sdp=" + folder_.Path() + ",";
    // An SDP folder any user may write in (another user could plant links).
    const std::string openFolder = folder_.Path() + "/open";
    ASSERT_EQ(mkdir(openFolder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(openFolder.c_str(), 0777), 0);
    FakePtp4lState otherDomain = Following({{"eth0", PtpPortState::Slave}});
    otherDomain.domain = 5;
    const struct {
        const char* what;
        std::string entry;
        std::string says;
        std::optional<FakePtp4lState> ptp4l;  // a stand-in on the entry's ptp-socket
    } cases[] = {
        {"limited broadcast", base + "address=255.255.255.255", "broadcast", {}},
        // lo has no brd, and the kernel still makes its prefix's last address broadcast.
        {"lo's broadcast address", base + "address=127.255.255.255",
         "127.255.255.255 is the broadcast address of lo and is refused", {}},
        {"unknown interface", base + "interface=kestrum-none0", "no network interface 'kestrum-none0'", {}},
        {"second path's interface", base + "second-address=127.0.0.2,second-interface=kestrum-none1",
         "no network interface 'kestrum-none1'", {}},
        {"port in use", base + "source-port=" + held, "cannot use source port " + held, {}},
        {"above the standard UDP size", base + "udp-size=1500", "standard UDP size limit of 1460", {}},
        {"above the extended UDP size", base + "packets=extended,udp-size=9000", "extended UDP size limit of 8960",
         {}},
        {"not an address", base + "address=10.0.0", "'10.0.0' is not an IPv4 address (four numbers", {}},
        // ':' starts an entry's names, so the item reads "address=" (or "address=fe80").
        {"IPv6 loopback", base + "address=::1", "'address=' gives no address; IPv6 is not supported", {}},
        {"IPv6 link-local", base + "address=fe80::1",
         "'address=fe80' is not an IPv4 address; IPv6 is not supported", {}},
        {"44.1 kHz audio", base + "audio-rate=44100", "audio-rate=44100: not a sample rate this sender sends", {}},
        {"no audio channels", base + "channels=0", "channels=0: this output always sends audio", {}},
        {"too many audio channels", base + "channels=65", "channels=65: ST 2110-30 carries at most 64", {}},
        {"video and audio on one port", base + "video-port=6000,audio-port=6000",
         "video-port and audio-port are both 6000", {}},
        {"ancillary data on the video's port", base + "anc-port=5004", "video-port and anc-port are both 5004", {}},
        {"unknown pacing", base + "pacing=tight", "wide or narrow", {}},
        {"SDP folder open to others", base + "sdp=" + openFolder, "is writable by other users (mode 777)", {}},
        {"unknown segmentation", base + "segmentation=maybe", "on or off", {}},
        {"no ptp4l", base + "clock=ptp,ptp-socket=" + folder_.Path() + "/no-ptp4l", "no ptp4l", {}},
        {"ptp4l follows no grandmaster", base + "clock=ptp",
         "no PTP grandmaster (ptp4l on " + folder_.Path() + "/ptp4l follows none; its ports: eth0 LISTENING)",
         Following({{"eth0", PtpPortState::Listening}}, false)},
        {"ptp4l in another domain", base + "clock=ptp,ptp-domain=0", "runs domain 5, not 0", otherDomain},
        {"ptp4l not locked yet", base + "clock=ptp", "no port in SLAVE state (its ports: eth0 UNCALIBRATED)",
         Following({{"eth0", PtpPortState::Uncalibrated}})},
        {"PTP interface ptp4l does not run", base + "clock=ptp,ptp-interface=lo", "runs no port on lo",
         Following({{"eth0", PtpPortState::Slave}})},
        {"streams' interface is not ptp4l's", base + "clock=ptp,interface=lo", "runs no port on lo",
         Following({{"eth0", PtpPortState::Slave}})},
        {"unknown PTP interface", base + "clock=ptp-or-local,ptp-interface=kestrum-none2",
         "no network interface 'kestrum-none2' for PTP", Following({{"eth0", PtpPortState::Slave}})},
    };
    for (const auto& c : cases) {
        std::optional<FakePtp4l> ptp4l;
        std::string entry = c.entry;
        if (c.ptp4l) {
            ptp4l.emplace(folder_.Path(), *c.ptp4l);
            entry += ",ptp-socket=" + ptp4l->path();
        }
        OpenedSt2110 opened;
        const std::string said = StderrOf(folder_.Path(), [&] { opened = OpenWith(entry); });
        EXPECT_EQ(opened.openResult, E_FAIL) << c.what;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_EQ(said.rfind("kestrum st2110 output 0: cannot open: ", 0), 0u) << said;
    }
    close(holder);
}

// A broadcast route of its own, added by hand, with no address behind it
// (in a network namespace of the test's own): the kernel would refuse every
// send, so Open refuses it.
TEST_F(St2110BadInputTest, ABroadcastRouteWithoutAnAddressIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    OpenedSt2110 opened;
    std::string said;
    int routed = -1;
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        // ip(8), forked from this thread, works in its namespace.
        routed = std::system("ip link set lo up && ip route add broadcast 10.9.9.9 dev lo table local");
        if (routed != 0) return;
        said = StderrOf(folder_.Path(), [&] {
            opened = OpenWith("720p50,size=64x8,pixels=8,clock=local,address=10.9.9.9,sdp=" + folder_.Path());
        });
    }).join();
    ASSERT_EQ(routed, 0) << "no namespace, or ip(8) could not add the route";
    EXPECT_EQ(opened.openResult, E_FAIL);
    EXPECT_NE(said.find("cannot open: video: 10.9.9.9 has a broadcast route here and is refused"), std::string::npos)
        << said;
}

// In a network namespace of its own, which has only lo and that down, no
// route leads to 198.51.100.1 (TEST-NET-2): Open takes it, and every send is
// refused (ENETUNREACH). Nothing can leave the namespace.
TEST_F(St2110BadInputTest, SendErrorsAreSaidAtOnceAndInTheSummary) {
    if (geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    OpenedSt2110 opened;
    std::string whilePlaying;
    std::string said;
    bool isolated = false;
    // The namespace is this thread's alone; the output's send thread, started
    // from it, inherits it.
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        isolated = true;
        said = StderrOf(folder_.Path(), [&] {
            opened = OpenWith("720p50,size=64x8,pixels=8,clock=local,address=198.51.100.1,sdp=" + folder_.Path());
            if (opened.openResult != S_OK) return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5 * KESTRUM_TEST_SLOWDOWN);
            while (opened.control.Stats().sendErrors == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a few frames for the line to come
            std::fflush(stderr);
            std::stringstream text;
            text << std::ifstream(folder_.Path() + "/stderr.txt").rdbuf();
            whilePlaying = text.str();
            opened = {};
        });
    }).join();
    ASSERT_TRUE(isolated) << "unshare(CLONE_NEWNET) failed";
    ASSERT_NE(whilePlaying, "") << said;
    EXPECT_NE(whilePlaying.find("send error: video to 198.51.100.1:5004: Network is unreachable"), std::string::npos)
        << whilePlaying;
    EXPECT_EQ(whilePlaying.find("frames played"), std::string::npos) << "the line came only with the summary";
    const std::size_t summary = said.find("frames played");
    ASSERT_NE(summary, std::string::npos) << said;
    EXPECT_EQ(said.find(" 0 send errors", summary), std::string::npos) << said;
    EXPECT_NE(said.find("send errors (first: video to 198.51.100.1:5004: Network is unreachable)", summary),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace kestrum::st2110::test
