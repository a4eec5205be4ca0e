// One RTP stream's sockets: a UDP socket to the destination (and, with a
// second path, another to the second destination), sending batches of
// packets with sendmmsg. Each packet is gathered from up to two pieces
// (headers, then payload), so a picture's rows go out without a copy.
#pragma once

#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "outputs/st2110/config/stream_plan.h"

namespace kestrum::st2110 {

struct OutgoingPacket {
    const std::uint8_t* head = nullptr;
    std::size_t headBytes = 0;
    const std::uint8_t* body = nullptr;  // may be null
    std::size_t bodyBytes = 0;
};

// Faults with an address or interface that no socket is needed to find:
// the limited broadcast address, a broadcast address of an interface here
// (the one `brd` names, or its prefix's: net/broadcast_address.h), an
// interface that does not exist. Empty when none.
std::string CheckDestination(const NetworkPath& path);

class UdpStream {
public:
    UdpStream() = default;
    ~UdpStream();
    UdpStream(const UdpStream&) = delete;
    UdpStream& operator=(const UdpStream&) = delete;

    // Opens the socket of each path; an empty string, or one line saying why
    // not. `portOffset` is added to each path's source port.
    std::string Open(const NetworkPath& primary, const NetworkPath* secondary, std::uint16_t destinationPort,
                     std::uint16_t portOffset, std::uint8_t ttl, std::uint8_t dscp);

    // Sends the packets on every path. Failed packets are counted, the first
    // failure's reason kept.
    void Send(const OutgoingPacket* packets, std::size_t count);

    // A new destination for each path (in the order Open made them) and
    // whether it sends at all, staged from any thread; the send thread takes
    // it at a frame boundary (TakeStagedRoute). False when the number of
    // destinations is not the number of paths or an address is no IPv4 one.
    struct Leg {
        std::string address;
        std::uint16_t port = 0;
        bool enabled = true;
    };
    bool StageRoute(const std::vector<Leg>& legs);
    // The send thread, between two frames: the staged route, if any, from now on.
    void TakeStagedRoute();

    std::uint64_t PacketsSent() const { return sent_.load(std::memory_order_relaxed); }
    std::uint64_t SendErrors() const { return errors_.load(std::memory_order_relaxed); }
    std::string FirstError() const;
    // The local address the primary socket sends from (for the SDP's origin).
    std::string SourceAddress() const { return sourceAddress_; }
    // The same for the second path; empty without one.
    std::string SecondSourceAddress() const { return secondSourceAddress_; }

private:
    struct Path;
    void SendOn(Path& path, const OutgoingPacket* packets, std::size_t count);

    std::vector<Path*> paths_;
    std::mutex routeMutex_;
    std::vector<Leg> stagedRoute_;
    std::atomic<bool> routeStaged_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<std::uint64_t> errors_{0};
    mutable std::mutex errorMutex_;
    std::string firstError_;
    std::string sourceAddress_ = "127.0.0.1";
    std::string secondSourceAddress_;
};

}  // namespace kestrum::st2110
