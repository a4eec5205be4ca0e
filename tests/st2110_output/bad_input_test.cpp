// Entries an operator may get wrong: each is refused by Open with one line on
// stderr that says what is wrong, and nothing is left running.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "st2110_test_support.h"

namespace kestrum::st2110::test {
namespace {

// Runs `body` with stderr going to a file and gives what it wrote.
template <class Body>
std::string CaptureStderr(Body&& body) {
    char path[] = "/tmp/kestrum-st2110-stderr-XXXXXX";
    const int file = mkstemp(path);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

class St2110BadInputTest : public ::testing::Test {
protected:
    void TearDown() override { SetConfigurationText(std::nullopt); }
};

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

    const std::string base = "720p50,size=64x8,pixels=8,clock=local,sdp=/tmp/kestrum-st2110-bad,";
    const struct {
        const char* what;
        std::string entry;
        std::string says;
    } cases[] = {
        {"limited broadcast", base + "address=255.255.255.255", "broadcast"},
        {"unknown interface", base + "interface=kestrum-none0", "no network interface 'kestrum-none0'"},
        {"second path's interface", base + "second-address=127.0.0.2,second-interface=kestrum-none1",
         "no network interface 'kestrum-none1'"},
        {"port in use", base + "source-port=" + held, "cannot use source port " + held},
        {"no grandmaster", "720p50,size=64x8,pixels=8,clock=ptp,ptp-socket=/tmp/kestrum-no-ptp4l", "no ptp4l"},
        {"above the standard UDP size", base + "udp-size=1500", "standard UDP size limit of 1460"},
        {"above the extended UDP size", base + "packets=extended,udp-size=9000", "extended UDP size limit of 8960"},
        {"not an address", base + "address=10.0.0", "is not an IPv4 address"},
        {"unknown pacing", base + "pacing=tight", "wide or narrow"},
    };
    for (const auto& c : cases) {
        OpenedSt2110 opened;
        const std::string said = CaptureStderr([&] { opened = OpenWith(c.entry); });
        EXPECT_EQ(opened.openResult, E_FAIL) << c.what;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_EQ(said.rfind("kestrum st2110 output 0: cannot open: ", 0), 0u) << said;
    }
    close(holder);
}

}  // namespace
}  // namespace kestrum::st2110::test
