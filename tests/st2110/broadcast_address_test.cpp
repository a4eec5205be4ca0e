// Which destinations an interface's address makes broadcast ones, as the
// kernel's local routing table lists them (ip route show table local).
#include "outputs/st2110/net/broadcast_address.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace kestrum::st2110 {
namespace {

std::uint32_t Ip(const char* text) {
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
    return ntohl(a.s_addr);
}

std::uint32_t Mask(int prefix) { return prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix); }

TEST(BroadcastAddress, ThePrefixsAndTheNamedOnesAreRefused) {
    const std::vector<InterfaceAddress> addresses = {
        // ip addr add 127.0.0.1/8 dev lo (no brd; the kernel adds 127.255.255.255)
        {"lo", Ip("127.0.0.1"), Mask(8), 0},
        // ip addr add 10.20.30.40/24 dev veth0 (no brd)
        {"veth0", Ip("10.20.30.40"), Mask(24), 0},
        // ip addr add 192.168.7.10/24 brd 192.168.7.127 dev eth1
        {"eth1", Ip("192.168.7.10"), Mask(24), Ip("192.168.7.127")},
        // /30, /31 (point to point) and /32
        {"p30", Ip("172.16.0.1"), Mask(30), 0},
        {"p31", Ip("172.16.1.0"), Mask(31), 0},
        {"p32", Ip("172.16.2.1"), Mask(32), 0},
    };
    const struct {
        const char* destination;
        const char* owner;  // "" when not a broadcast address
    } cases[] = {
        {"127.255.255.255", "lo"},
        {"127.0.0.1", ""},
        {"127.0.0.2", ""},
        {"10.20.30.255", "veth0"},  // the case `brd` would have named
        {"10.20.30.254", ""},
        {"10.20.30.0", ""},  // the network's own address is no broadcast route in current kernels
        {"192.168.7.127", "eth1"},
        {"192.168.7.255", "eth1"},  // the kernel adds the prefix's one as well
        {"192.168.7.126", ""},
        {"172.16.0.3", "p30"},
        {"172.16.1.1", ""},
        {"172.16.1.0", ""},
        {"172.16.2.1", ""},
        {"239.1.1.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(BroadcastInterfaceOf(Ip(c.destination), addresses), c.owner);
    }
    EXPECT_EQ(BroadcastInterfaceOf(Ip("10.0.0.255"), {}), "");
}

}  // namespace
}  // namespace kestrum::st2110
