// Where and how an entry's streams go, read from the entry's own items (see
// README.md): destination and ports, interface, TTL and DSCP, packet size,
// pacing, the reference clock, the SDP folder and an optional second path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"

namespace kestrum::st2110 {

enum class Pacing { Wide, Narrow };
// ptp: a grandmaster is required; ptp-or-local: the local clock when there is
// none; local: never ask ptp4l.
enum class ClockChoice { Ptp, PtpOrLocal, Local };

struct NetworkPath {
    std::string address = "127.0.0.1";
    std::string interfaceName;  // empty: as the routing table says
    std::optional<std::uint16_t> sourcePort;  // video; audio + 2, ancillary data + 4
    // Bursts of equal packets go to the kernel as one datagram it cuts up
    // (UDP segmentation offload). Off: one send a packet, so a capture on
    // this host (loopback, where nothing cuts them) sees the wire's packets.
    bool segmentation = true;
};

struct StreamPlan {
    NetworkPath primary;
    std::optional<NetworkPath> secondary;  // the same packets again (ST 2022-7)
    std::uint16_t videoPort = 5004;
    std::uint16_t audioPort = 5006;
    std::uint16_t ancPort = 5008;
    std::uint8_t ttl = 64;
    // Differentiated services code points: AF41, the media class of AES67
    // (on which ST 2110-30 builds), for every stream; EF is left to PTP.
    std::uint8_t videoDscp = 34;
    std::uint8_t audioDscp = 34;
    std::uint8_t ancDscp = 34;
    std::uint32_t udpPayloadBytes = 1460;  // the standard UDP size limit of ST 2110-10
    Pacing pacing = Pacing::Wide;
    // Real-time (SCHED_FIFO) priority of the send thread, 1 to 99; 0: the
    // ordinary scheduler. A machine shared with other work needs it.
    std::uint8_t realtimePriority = 0;
    ClockChoice clock = ClockChoice::Ptp;
    std::string ptpSocket = "/var/run/ptp4l";
    std::uint8_t ptpDomain = 0;
    // The interface whose ptp4l port must follow the grandmaster: the
    // streams' interface unless named; empty (ptp-interface=any, or no
    // interface named at all): any port of ptp4l.
    std::string ptpInterface;
    // Empty: this user's own folder (DefaultSdpFolder in device/sdp_files.h).
    std::string sdpDirectory;
    // The UDP size limit the packets keep (standard 1460, extended 8960),
    // which the SDP states; udpPayloadBytes may be below it.
    std::uint32_t udpLimitBytes = 1460;
};

std::vector<std::string_view> StreamItemKeys();

// Reads the entry's items over the defaults; an empty string when the plan
// is usable, else one line that says what is wrong.
std::string ReadStreamPlan(const outputs::OutputEntry& entry, StreamPlan& plan);

// True for the limited broadcast address and anything that is not a dotted
// IPv4 address of four numbers.
bool IsIpv4Text(const std::string& text);

}  // namespace kestrum::st2110
