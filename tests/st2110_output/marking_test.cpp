// What a network reads off every packet's IP header before it looks at the
// payload: the DSCP a switch queues it by and the TTL that bounds how far it
// goes. Each stream is received on 127.0.0.1 with IP_RECVTOS and IP_RECVTTL,
// so the marking is read off the packets as they arrived, not off the
// sender's sockets.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "st2110_output/st2110_test_support.h"
#include "support/temp_directory.h"

namespace kestrum::st2110::test {
namespace {

struct Marking {
    int dscp = -1;
    int ttl = -1;
};

// The marking of the first datagram that reaches 127.0.0.1:port within the
// time-out; nothing when none came.
class MarkingReceiver {
public:
    explicit MarkingReceiver(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        if (fd_ < 0) return;
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::setsockopt(fd_, IPPROTO_IP, IP_RECVTOS, &on, sizeof on) != 0 ||
            ::setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~MarkingReceiver() {
        if (fd_ >= 0) ::close(fd_);
    }
    MarkingReceiver(const MarkingReceiver&) = delete;
    MarkingReceiver& operator=(const MarkingReceiver&) = delete;
    bool Valid() const { return fd_ >= 0; }

    std::optional<Marking> First(int timeoutMs) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1) return std::nullopt;
        std::uint8_t payload[9000];
        alignas(cmsghdr) std::uint8_t control[256];
        iovec buffer{payload, sizeof payload};
        msghdr message{};
        message.msg_iov = &buffer;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd_, &message, 0) < 0) return std::nullopt;
        Marking marking;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP) continue;
            if (c->cmsg_type == IP_TOS) marking.dscp = *CMSG_DATA(c) >> 2;
            if (c->cmsg_type == IP_TTL) marking.ttl = *reinterpret_cast<const int*>(CMSG_DATA(c));
        }
        return marking;
    }

private:
    int fd_ = -1;
};

struct MarkingCase {
    const char* name;
    std::string items;  // added to the entry
    Marking video, audio, anc;
};

void PrintTo(const MarkingCase& c, std::ostream* os) { *os << c.name << " (" << c.items << ")"; }

class St2110MarkingLoopbackTest : public ::testing::TestWithParam<MarkingCase> {};

TEST_P(St2110MarkingLoopbackTest, EveryStreamCarriesItsDscpAndTtl) {
    const MarkingCase& c = GetParam();
    const TempDirectory folder;
    const std::uint16_t videoPort = FreeUdpPort();
    const std::uint16_t audioPort = FreeUdpPort();
    const std::uint16_t ancPort = FreeUdpPort();
    MarkingReceiver video(videoPort), audio(audioPort), anc(ancPort);
    ASSERT_TRUE(video.Valid() && audio.Valid() && anc.Valid());
    OpenedSt2110 opened =
        OpenWith("720p50,size=64x8,clock=local,address=127.0.0.1,video-port=" + std::to_string(videoPort) +
                 ",audio-port=" + std::to_string(audioPort) + ",anc-port=" + std::to_string(ancPort) +
                 ",sdp=" + folder.Path() + c.items + ":Marking");
    ASSERT_EQ(opened.openResult, S_OK);
    Feeder feeder(opened, 6);
    // Black and silence go out from the first period too, so each stream
    // has sent within a few frames; the keep-alive comes with position 0.
    const int waitMs = 5000 * KESTRUM_TEST_SLOWDOWN;
    const std::optional<Marking> got[] = {video.First(waitMs), audio.First(waitMs), anc.First(waitMs)};
    feeder.Stop();
    const Marking* want[] = {&c.video, &c.audio, &c.anc};
    const char* stream[] = {"video", "audio", "ancillary data"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(got[i]) << "no " << stream[i] << " packet arrived";
        EXPECT_EQ(got[i]->dscp, want[i]->dscp) << stream[i];
        EXPECT_EQ(got[i]->ttl, want[i]->ttl) << stream[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markings, St2110MarkingLoopbackTest,
    ::testing::Values(MarkingCase{"Defaults", "", {34, 64}, {34, 64}, {34, 64}},
                      MarkingCase{"OneDscpForAll", ",dscp=26,ttl=3", {26, 3}, {26, 3}, {26, 3}},
                      MarkingCase{"OnePerStream", ",video-dscp=36,audio-dscp=46,anc-dscp=0,ttl=255",
                                  {36, 255}, {46, 255}, {0, 255}}),
    [](const ::testing::TestParamInfo<MarkingCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrum::st2110::test
