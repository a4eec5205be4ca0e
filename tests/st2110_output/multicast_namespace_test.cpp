// Over a real link: a network namespace the test makes, joined to this side
// by a veth pair on a private /30. The output sends to a multicast group
// out of the interface the entry names (and, unicast, bound to it), with the
// TTL it names; a receiver made inside the namespace must get all three
// streams there, from the address the SDP names as the source, with the TTL
// unchanged (one link, no router), their sequence numbers running on except
// where the receiver or the link itself dropped packets. The namespace and
// the veth pair are removed even when the test fails.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "st2110_test_support.h"
#include "support/temp_directory.h"
#include "support/test_namespace.h"

namespace kestrum::st2110::test {
namespace {

using kestrum::test::QuietShell;
using kestrum::test::TestNamespace;

std::string ReadText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The test's own namespace (support/test_namespace.h) with the two veth ends
// addressed on 198.19.b.c/30 (a benchmarking range, and only on this link),
// multicast on, and a multicast group, all derived from the namespace's
// number, so no other run holds them. Here the group's route is a
// blackhole: a socket that sends to it by the route, not out of the veth it
// was told, gets an error instead of reaching the network. What it made goes
// in the destructor.
class LinkedNamespace {
public:
    LinkedNamespace() {
        if (!net_.Made()) return;
        const int n = net_.Number();
        const std::string subnet = "198.19." + std::to_string(n / 64 % 256) + ".";
        outsideAddress_ = subnet + std::to_string(n % 64 * 4 + 1);
        insideAddress_ = subnet + std::to_string(n % 64 * 4 + 2);
        group_ = "239.19." + std::to_string(n / 64 % 256) + "." + std::to_string(n % 64 * 4 + 1);
        ok_ = QuietShell("ip addr add " + outsideAddress_ + "/30 dev " + Outside()) == 0 &&
              QuietShell("ip link set " + Outside() + " multicast on") == 0 &&
              net_.RunInside("ip addr add " + insideAddress_ + "/30 dev " + Inside()) == 0 &&
              net_.RunInside("ip link set " + Inside() + " multicast on") == 0 &&
              net_.RunInside("ip link set lo up") == 0;
        routed_ = ok_ && QuietShell("ip route add blackhole " + group_ + "/32") == 0;
        ok_ = routed_;
    }
    ~LinkedNamespace() {
        if (routed_) QuietShell("ip route del blackhole " + group_ + "/32");
    }
    LinkedNamespace(const LinkedNamespace&) = delete;
    LinkedNamespace& operator=(const LinkedNamespace&) = delete;

    const TestNamespace& Net() const { return net_; }
    bool Ok() const { return ok_; }
    const std::string& Name() const { return net_.Name(); }
    const std::string& Inside() const { return net_.Inside(); }
    const std::string& Outside() const { return net_.Outside(); }
    const std::string& InsideAddress() const { return insideAddress_; }
    const std::string& OutsideAddress() const { return outsideAddress_; }
    const std::string& Group() const { return group_; }
    // Packets the link itself dropped: the outside end's transmit drops (a
    // veth counts there what its peer's queue refused) and the inside end's
    // receive drops.
    std::uint64_t LinkDrops() const {
        return Counter("/sys/class/net/" + Outside() + "/statistics/tx_dropped") + CounterInside("rx_dropped");
    }

private:
    static std::uint64_t Counter(const std::string& path) { return std::strtoull(ReadText(path).c_str(), nullptr, 10); }
    std::uint64_t CounterInside(const std::string& counter) const {
        std::uint64_t value = 0;
        if (FILE* pipe = popen(("ip netns exec " + Name() + " cat /sys/class/net/" + Inside() + "/statistics/" +
                                counter + " 2>/dev/null")
                                   .c_str(),
                               "r")) {
            char text[32] = {};
            if (std::fgets(text, sizeof text, pipe)) value = std::strtoull(text, nullptr, 10);
            pclose(pipe);
        }
        return value;
    }

    TestNamespace net_;  // made first, removed last
    std::string insideAddress_, outsideAddress_, group_;
    bool ok_ = false, routed_ = false;
};

// A UDP socket of the named namespace. A socket stays in the namespace it
// was made in whatever thread uses it, so a thread of its own enters the
// namespace and makes it; everything after (bind, joins, receives) acts in
// the socket's namespace.
int SocketInNamespace(const std::string& name) {
    int fd = -1;
    std::thread([&] {
        const int ns = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0) return;
        if (setns(ns, CLONE_NEWNET) == 0) fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        close(ns);
    }).join();
    return fd;
}

struct Arrival {
    std::uint16_t sequence = 0;
    int ttl = -1;
    std::string source;
};

// One receiving socket a stream, inside the namespace, on the stream's port;
// joined to `group` on the interface with address `local` when there is one.
class NamespaceReceiver {
public:
    NamespaceReceiver(const std::string& ns, const std::vector<std::uint16_t>& ports, const std::string& group,
                      const std::string& local) {
        for (std::uint16_t port : ports) {
            Socket s;
            s.fd = SocketInNamespace(ns);
            s.port = port;
            sockets_.push_back(s);
            if (s.fd < 0) return;
            const int size = 4 * 1024 * 1024, on = 1;
            if (setsockopt(s.fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
                setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            setsockopt(s.fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
            setsockopt(s.fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            inet_pton(AF_INET, group.empty() ? "0.0.0.0" : group.c_str(), &address.sin_addr);
            if (bind(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
            if (!group.empty()) {
                ip_mreq join{};
                inet_pton(AF_INET, group.c_str(), &join.imr_multiaddr);
                inet_pton(AF_INET, local.c_str(), &join.imr_interface);
                if (setsockopt(s.fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) return;
            }
        }
        ok_ = true;
    }
    ~NamespaceReceiver() {
        for (const Socket& s : sockets_)
            if (s.fd >= 0) close(s.fd);
    }
    NamespaceReceiver(const NamespaceReceiver&) = delete;
    NamespaceReceiver& operator=(const NamespaceReceiver&) = delete;

    bool Ok() const { return ok_; }

    // Receives until every stream has `enough` datagrams or `timeoutMs` passed.
    void Receive(std::size_t enough, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<std::uint8_t> buffer(65536);
        auto done = [&] {
            return std::all_of(sockets_.begin(), sockets_.end(),
                               [&](const Socket& s) { return s.arrivals.size() >= enough; });
        };
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::vector<pollfd> polls;
            for (const Socket& s : sockets_) polls.push_back({s.fd, POLLIN, 0});
            if (poll(polls.data(), polls.size(), 50) <= 0) continue;
            for (std::size_t i = 0; i < polls.size(); ++i)
                if (polls[i].revents & POLLIN) Take(sockets_[i], buffer);
        }
    }

    struct Socket {
        int fd = -1;
        std::uint16_t port = 0;
        std::uint32_t drops = 0;  // SO_RXQ_OVFL: what this socket lost for want of room
        std::vector<Arrival> arrivals;
    };
    const std::vector<Socket>& Sockets() const { return sockets_; }

private:
    static void Take(Socket& s, std::vector<std::uint8_t>& buffer) {
        iovec piece{buffer.data(), buffer.size()};
        alignas(cmsghdr) char control[128];
        sockaddr_in from{};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(s.fd, &message, MSG_DONTWAIT);
        if (n < 12) return;
        Arrival a;
        a.sequence = static_cast<std::uint16_t>(buffer[2] << 8 | buffer[3]);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        a.source = text;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                std::memcpy(&s.drops, CMSG_DATA(c), sizeof s.drops);
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&a.ttl, CMSG_DATA(c), sizeof a.ttl);
        }
        s.arrivals.push_back(a);
    }

    std::vector<Socket> sockets_;
    bool ok_ = false;
};

// Sequence numbers in arrival order, unwrapped: how many are missing from
// the span they cover, and how many came twice (the link may reorder
// across CPUs, never duplicate).
struct SequenceCount {
    std::uint64_t missing = 0, repeated = 0;
};
SequenceCount CountSequence(const std::vector<Arrival>& arrivals) {
    std::set<std::int64_t> seen;
    std::int64_t last = 0;
    SequenceCount count;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        std::int64_t at = arrivals[i].sequence;
        if (i > 0) at = last + static_cast<std::int16_t>(static_cast<std::uint16_t>(arrivals[i].sequence - last));
        if (!seen.insert(at).second) ++count.repeated;
        last = at;
    }
    if (!seen.empty()) count.missing = std::uint64_t(*seen.rbegin() - *seen.begin() + 1) - seen.size();
    return count;
}

class St2110NamespaceRealClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root (ip netns, setns)";
        net_.emplace();
        if (!net_->Net().Permitted()) GTEST_SKIP() << "'ip netns add' is not permitted here: " << net_->Net().Error();
        ASSERT_TRUE(net_->Net().Made()) << "cannot make a test namespace: " << net_->Net().Error();
        ASSERT_TRUE(net_->Ok()) << "cannot address " << net_->Name() << " and its veth pair, or route its group";
    }
    void TearDown() override { SetConfigurationText(std::nullopt); }

    std::string Entry(const std::string& address, const std::string& interfaceName, int ttl) const {
        return "1080p50,size=64x8,pixels=8,channels=2,clock=local,address=" + address + ",interface=" +
               interfaceName + ",ttl=" + std::to_string(ttl) + ",video-port=" + std::to_string(kPorts[0]) +
               ",audio-port=" + std::to_string(kPorts[1]) + ",anc-port=" + std::to_string(kPorts[2]) +
               ",sdp=" + folder_.Path() + ":Namespace";
    }

    static constexpr std::uint16_t kPorts[3] = {5004, 5006, 5008};
    TempDirectory folder_;
    std::optional<LinkedNamespace> net_;
};

TEST_F(St2110NamespaceRealClockTest, StreamsArriveOverTheNamedInterface) {
    const struct {
        const char* what;
        std::string group;  // empty: unicast to the inside end
        int ttl;
    } cases[] = {{"multicast", net_->Group(), 7}, {"unicast", "", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool multicast = !c.group.empty();
        NamespaceReceiver receiver(net_->Name(), {kPorts[0], kPorts[1], kPorts[2]}, c.group, net_->InsideAddress());
        ASSERT_TRUE(receiver.Ok()) << "cannot receive inside " << net_->Name();
        const std::uint64_t linkDropsBefore = net_->LinkDrops();
        OpenedSt2110 opened = OpenWith(Entry(multicast ? c.group : net_->InsideAddress(), net_->Outside(), c.ttl));
        ASSERT_EQ(opened.openResult, S_OK);
        const std::vector<std::string> sdp = opened.control.SdpFiles();
        ASSERT_EQ(sdp.size(), 3u) << "video, audio and ancillary data";
        {
            Feeder feeder(opened, 6);
            receiver.Receive(100, 10000 * KESTRUM_TEST_SLOWDOWN);
            feeder.Stop();
        }
        const std::uint64_t linkDrops = net_->LinkDrops() - linkDropsBefore;

        // The SDP names the veth end as the origin (and, multicast, as the
        // one source to take), the group with its TTL.
        for (const std::string& file : sdp) {
            const std::string text = ReadText(file);
            EXPECT_NE(text.find("o=- "), std::string::npos);
            EXPECT_NE(text.find(" IN IP4 " + net_->OutsideAddress() + "\r\n"), std::string::npos) << file << "\n"
                                                                                                   << text;
            if (multicast) {
                EXPECT_NE(text.find("c=IN IP4 " + c.group + "/" + std::to_string(c.ttl)), std::string::npos) << text;
                EXPECT_NE(text.find("a=source-filter: incl IN IP4 " + c.group + " " + net_->OutsideAddress()),
                          std::string::npos)
                    << text;
            }
        }
        for (const auto& s : receiver.Sockets()) {
            SCOPED_TRACE("port " + std::to_string(s.port));
            // The ancillary stream has a packet a frame: 50 in a second.
            ASSERT_GE(s.arrivals.size(), 20u) << "the stream did not arrive in the namespace";
            std::set<std::string> sources;
            std::set<int> ttls;
            for (const Arrival& a : s.arrivals) sources.insert(a.source), ttls.insert(a.ttl);
            EXPECT_EQ(sources, std::set<std::string>{net_->OutsideAddress()});
            EXPECT_EQ(ttls, std::set<int>{c.ttl}) << "one link: the TTL arrives as sent";
            // Missing sequence numbers are the receiver's or the link's loss,
            // never more than they counted.
            const SequenceCount count = CountSequence(s.arrivals);
            EXPECT_EQ(count.repeated, 0u);
            EXPECT_LE(count.missing, std::uint64_t{s.drops} + linkDrops)
                << s.drops << " socket drops, " << linkDrops << " link drops";
            if (count.missing > 0)
                std::printf("port %u: %llu missing, %u socket drops, %llu link drops\n", s.port,
                            static_cast<unsigned long long>(count.missing), s.drops,
                            static_cast<unsigned long long>(linkDrops));
        }
        EXPECT_EQ(opened.control.Stats().sendErrors, 0u);
    }
}

// The peer's interface name exists only inside the namespace: here it names
// no interface, and the entry is refused at Open with one line.
TEST_F(St2110NamespaceRealClockTest, AnInterfaceOfTheOtherNamespaceIsRefused) {
    OpenedSt2110 opened;
    const std::string said =
        StderrOf(folder_.Path(), [&] { opened = OpenWith(Entry(net_->Group(), net_->Inside(), 7)); });
    EXPECT_EQ(opened.openResult, E_FAIL);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no network interface '" + net_->Inside() + "'"), std::string::npos) << said;
}

}  // namespace
}  // namespace kestrum::st2110::test
