/*
 * Sends the same packets over one or two UDP sockets, one Path each. Open comes first: it checks
 * each destination, sets up its socket and learns its source address. Send then hands the packets
 * to SendOn for each enabled path in turn, and SendOn counts what went out and what failed instead
 * of returning it. StageRoute only stores a new route under routeMutex_; the sending thread
 * applies it with TakeStagedRoute between two sends, so a destination does not change in the
 * middle of one.
 */
#include "outputs/st2110/net/udp_stream.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "outputs/st2110/net/broadcast_address.h"

namespace kestrum::st2110 {
namespace {

// The most packets one round of SendOn gathers; it sizes the arrays on the stack there, so a
// longer list takes several rounds.
constexpr std::size_t kBatch = 64;
// UDP segmentation offload takes at most 64 segments and 64 KiB a send.
constexpr std::size_t kMaxSegments = 64;
// Kept below the 65535 bytes an IPv4 datagram can hold, headers included. Packets of 1400 bytes
// therefore go at most 46 to a run (65000 / 1400), not 64.
constexpr std::size_t kMaxSegmentedBytes = 65000;

bool IsMulticast(in_addr address) {
    return (ntohl(address.s_addr) >> 28) == 0xE;
}

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// One socket and where it sends. UdpStream owns these through paths_, primary first, and a staged
// route is matched to them by that position.
struct UdpStream::Path {
    int fd = -1;
    bool segmentation = true;  // off once the kernel refuses it
    sockaddr_in destination{};
    int interfaceIndex = 0;  // the interface named for it, or 0
    bool enabled = true;     // false: sends nothing (an IS-05 activation turned it off)
};

// Empty when the destination can be used, else the reason. The cheap checks come first; the
// interface list is read only for an address that passed them.
std::string CheckDestination(const NetworkPath& path) {
    in_addr address{};
    if (inet_pton(AF_INET, path.address.c_str(), &address) != 1) return "'" + path.address + "' is not an IPv4 address";
    if (address.s_addr == INADDR_BROADCAST) return "the broadcast address " + path.address + " is refused";
    if (!path.interfaceName.empty() && if_nametoindex(path.interfaceName.c_str()) == 0)
        return "no network interface '" + path.interfaceName + "'";
    ifaddrs* list = nullptr;
    // Without the list the destination is let through: Open's probe still catches a broadcast
    // route.
    if (getifaddrs(&list) != 0) return {};
    std::vector<InterfaceAddress> addresses;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
        InterfaceAddress a;
        a.interfaceName = i->ifa_name;
        a.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        a.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        // The field holds the peer's address on a point-to-point link, so it counts as broadcast
        // only when the flag says so.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET)
            a.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
        addresses.push_back(std::move(a));
    }
    freeifaddrs(list);
    const std::string owner = BroadcastInterfaceOf(ntohl(address.s_addr), addresses);
    if (!owner.empty()) return path.address + " is the broadcast address of " + owner + " and is refused";
    return {};
}

UdpStream::~UdpStream() {
    for (Path* path : paths_) {
        if (path->fd >= 0) ::close(path->fd);
        delete path;
    }
}

// Stops at the first fault and returns it. Paths made until then stay in paths_, and the
// destructor closes them.
std::string UdpStream::Open(const NetworkPath& primary, const NetworkPath* secondary, std::uint16_t destinationPort,
                            std::uint16_t portOffset, std::uint8_t ttl, std::uint8_t dscp) {
    const NetworkPath* wanted[2] = {&primary, secondary};
    for (const NetworkPath* config : wanted) {
        if (!config) continue;
        if (std::string fault = CheckDestination(*config); !fault.empty()) return fault;
        auto* path = new Path;
        // Listed before anything on it can fail, so that each early return below leaves the socket
        // and the Path to the destructor.
        paths_.push_back(path);
        path->segmentation = config->segmentation;
        path->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (path->fd < 0) return Errno("cannot make a UDP socket");
        path->destination.sin_family = AF_INET;
        path->destination.sin_port = htons(destinationPort);
        inet_pton(AF_INET, config->address.c_str(), &path->destination.sin_addr);
        // The DSCP is the upper six bits of the TOS byte: 46 becomes 184.
        const int tos = dscp << 2;
        if (::setsockopt(path->fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0) return Errno("cannot set the DSCP");
        const int hops = ttl;
        // Multicast and unicast packets take their TTL from different options; both are set, so a
        // later route of either kind keeps it.
        if (::setsockopt(path->fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops) != 0 ||
            ::setsockopt(path->fd, IPPROTO_IP, IP_TTL, &hops, sizeof hops) != 0)
            return Errno("cannot set the TTL");
        if (!config->interfaceName.empty()) {
            ip_mreqn request{};
            request.imr_ifindex = static_cast<int>(if_nametoindex(config->interfaceName.c_str()));
            path->interfaceIndex = request.imr_ifindex;
            // Multicast leaves by the interface chosen for it; a unicast socket has to be bound to
            // the device, or the routing table would choose.
            if (IsMulticast(path->destination.sin_addr)) {
                if (::setsockopt(path->fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) != 0)
                    return Errno(("cannot send multicast on " + config->interfaceName).c_str());
            } else if (::setsockopt(path->fd, SOL_SOCKET, SO_BINDTODEVICE, config->interfaceName.c_str(),
                                    static_cast<socklen_t>(config->interfaceName.size())) != 0) {
                return Errno(("cannot bind to interface " + config->interfaceName).c_str());
            }
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // The offset moves a configured port only: 20000 with offset 2 binds 20002. Without one,
        // port 0 lets the kernel choose.
        local.sin_port = htons(config->sourcePort ? static_cast<std::uint16_t>(*config->sourcePort + portOffset) : 0);
        if (::bind(path->fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            return Errno(("cannot use source port " + std::to_string(ntohs(local.sin_port))).c_str());
        // Learn the address the route picks, for the SDP's origin line: a
        // connect of a UDP socket sends nothing.
        {
            std::string& learnt = config == &primary ? sourceAddress_ : secondSourceAddress_;
            // A separate socket is used because a connect would tie the stream's own socket to
            // this peer. If the probe fails for a reason other than a broadcast route, the address
            // stays unlearnt and Open goes on.
            const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (probe >= 0) {
                // The stream leaves by the named interface, not the route's:
                // its source is that interface's address, so the probe asks
                // the way the stream's socket was told to go.
                const ip_mreqn via{{}, {}, static_cast<int>(if_nametoindex(config->interfaceName.c_str()))};
                // Index 0 means no interface was named, and the probe then follows the routing
                // table.
                if (via.imr_ifindex > 0 && IsMulticast(path->destination.sin_addr))
                    ::setsockopt(probe, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via);
                else if (via.imr_ifindex > 0)
                    ::setsockopt(probe, SOL_SOCKET, SO_BINDTODEVICE, config->interfaceName.c_str(),
                                 static_cast<socklen_t>(config->interfaceName.size()));
                sockaddr_in mine{};
                socklen_t length = sizeof mine;
                const int connected =
                    ::connect(probe, reinterpret_cast<const sockaddr*>(&path->destination), sizeof path->destination);
                // The kernel refuses a broadcast route to a socket without
                // SO_BROADCAST, as it would refuse every send: whatever route
                // made it one (an address's or one added by hand).
                const bool broadcastRoute = connected != 0 && errno == EACCES;
                if (connected == 0 && ::getsockname(probe, reinterpret_cast<sockaddr*>(&mine), &length) == 0) {
                    char text[INET_ADDRSTRLEN] = {};
                    if (inet_ntop(AF_INET, &mine.sin_addr, text, sizeof text)) learnt = text;
                }
                ::close(probe);
                // Returned only after the probe is closed, so a refusal does not leak its
                // descriptor.
                if (broadcastRoute) return config->address + " has a broadcast route here and is refused";
            }
        }
    }
    return {};
}

void UdpStream::Send(const OutgoingPacket* packets, std::size_t count) {
    for (Path* path : paths_)
        if (path->enabled) SendOn(*path, packets, count);
}

// All legs are checked before one is stored, so false leaves an earlier staged route untouched.
// There must be one leg for each path, in their order. A route staged before the last was taken
// replaces it.
bool UdpStream::StageRoute(const std::vector<Leg>& legs) {
    if (legs.size() != paths_.size()) return false;
    for (const Leg& leg : legs) {
        in_addr address{};
        if (inet_pton(AF_INET, leg.address.c_str(), &address) != 1 || leg.port == 0) return false;
    }
    std::lock_guard lock(routeMutex_);
    stagedRoute_ = legs;
    routeStaged_ = true;
    return true;
}

void UdpStream::TakeStagedRoute() {
    // Looked at without the lock, so a sending thread with no new route never waits for the mutex.
    if (!routeStaged_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(routeMutex_);
    for (std::size_t k = 0; k < paths_.size() && k < stagedRoute_.size(); ++k) {
        Path& path = *paths_[k];
        inet_pton(AF_INET, stagedRoute_[k].address.c_str(), &path.destination.sin_addr);
        path.destination.sin_port = htons(stagedRoute_[k].port);
        path.enabled = stagedRoute_[k].enabled;
        // The path may have been unicast until now, with no multicast interface set on its socket,
        // so the one named at Open is set here.
        if (path.interfaceIndex > 0 && IsMulticast(path.destination.sin_addr)) {
            const ip_mreqn via{{}, {}, path.interfaceIndex};
            ::setsockopt(path.fd, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via);
        }
    }
    // Cleared while the lock is still held; otherwise a route staged just before this line would
    // be lost.
    routeStaged_ = false;
}

void UdpStream::SendOn(Path& path, const OutgoingPacket* packets, std::size_t count) {
    // Runs of equal-sized packets (the last of a run may be shorter) go as one
    // datagram that the kernel cuts into packets (UDP segmentation offload)
    // where it can: one pass through the stack for the run, the same packets
    // on the wire.
    mmsghdr messages[kBatch];
    std::size_t groupSizes[kBatch];
    // Two pieces a packet, head and body, so packet j of the round always sits at 2 * j and a run
    // is one unbroken stretch.
    iovec pieces[kBatch * 2];
    alignas(cmsghdr) char controls[kBatch][CMSG_SPACE(sizeof(std::uint16_t))];
    while (count > 0) {
        std::size_t used = 0, groups = 0;
        while (used < count && used < kBatch) {
            const std::size_t size = packets[used].headBytes + packets[used].bodyBytes;
            std::size_t k = 1;
            if (path.segmentation) {
                const std::size_t most = std::min<std::size_t>(kMaxSegments, kMaxSegmentedBytes / size);
                while (used + k < count && used + k < kBatch && k < most) {
                    const std::size_t next = packets[used + k].headBytes + packets[used + k].bodyBytes;
                    // The kernel cuts every `size` bytes, so only the last packet may differ, and
                    // only by being shorter: sizes 1400, 1400, 900, 1400 make a run of three and
                    // then a run of one.
                    if (next > size) break;
                    ++k;
                    if (next < size) break;  // a shorter one ends the run
                }
            }
            for (std::size_t j = used; j < used + k; ++j) {
                pieces[2 * j] = {const_cast<std::uint8_t*>(packets[j].head), packets[j].headBytes};
                pieces[2 * j + 1] = {const_cast<std::uint8_t*>(packets[j].body), packets[j].bodyBytes};
            }
            mmsghdr& message = messages[groups];
            message = {};
            message.msg_hdr.msg_name = &path.destination;
            message.msg_hdr.msg_namelen = sizeof path.destination;
            message.msg_hdr.msg_iov = pieces + 2 * used;
            message.msg_hdr.msg_iovlen = 2 * k;
            // A single packet goes as a plain datagram, without the control message that asks for
            // cutting.
            if (k > 1) {
                message.msg_hdr.msg_control = controls[groups];
                message.msg_hdr.msg_controllen = sizeof controls[groups];
                cmsghdr* c = CMSG_FIRSTHDR(&message.msg_hdr);
                c->cmsg_level = SOL_UDP;
                c->cmsg_type = UDP_SEGMENT;
                c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
                // The length of each packet's UDP payload, without IP and UDP headers.
                const auto segment = static_cast<std::uint16_t>(size);
                std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
            }
            groupSizes[groups++] = k;
            used += k;
        }
        std::size_t done = 0, failed = 0, sentPackets = 0;
        int attempts = 0;
        // sendmmsg reports an error only when its first message fails, so errno belongs to the
        // group at `done`. The count bounds the calls made before a group is given up, so repeated
        // signals cannot hold the thread here.
        while (done < groups && attempts++ < 4) {
            const int sent = ::sendmmsg(path.fd, messages + done, static_cast<unsigned>(groups - done), 0);
            if (sent > 0) {
                for (int g = 0; g < sent; ++g) sentPackets += groupSizes[done + std::size_t(g)];
                done += static_cast<std::size_t>(sent);
                continue;
            }
            if (errno == EINTR) continue;
            // The group at `done` failed. Without offload in this kernel or on
            // this route, send singly from now on; else count it and go on.
            if (groupSizes[done] > 1 && (errno == EIO || errno == EINVAL || errno == ENOPROTOOPT)) {
                path.segmentation = false;
                // The pieces' offset halved is the packet's index in this round: pieces + 6 is
                // packet 3. With segmentation now off, the inner call forms only groups of one, so
                // it cannot recurse again, and it does its own counting.
                SendOn(path, packets + (messages[done].msg_hdr.msg_iov - pieces) / 2, groupSizes[done]);
            } else {
                std::lock_guard lock(errorMutex_);
                if (firstError_.empty()) firstError_ = std::strerror(errno);
                failed += groupSizes[done];
            }
            ++done;
            // The next group gets its full number of calls again.
            attempts = 0;
        }
        // Groups still unsent when the calls ran out count as failed, so each packet ends up in
        // one of the two totals.
        for (; done < groups; ++done) failed += groupSizes[done];
        errors_.fetch_add(failed, std::memory_order_relaxed);
        sent_.fetch_add(sentPackets, std::memory_order_relaxed);
        packets += used;
        count -= used;
    }
}

// Returns a copy made under the lock, as a send on another thread may be storing the text; only
// the first error is kept.
std::string UdpStream::FirstError() const {
    std::lock_guard lock(errorMutex_);
    return firstError_;
}

}  // namespace kestrum::st2110
