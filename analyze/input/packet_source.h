// UDP datagrams out of a capture file (pcap or pcapng) or off a network
// interface, through libpcap, with their arrival times. IPv4 over Ethernet
// (VLAN tags stepped over), Linux cooked captures (v1 and v2), raw IP and
// BSD loopback are read; fragments are counted and left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct pcap;

namespace kestrum::analyze {

struct Datagram {
    std::uint32_t destination = 0;  // IPv4, host order
    std::uint16_t port = 0;
    std::int64_t arrivalUtcNs = 0;  // the capture clock's time
    std::span<const std::uint8_t> payload;
};

enum class ReadResult { kDatagram, kOther, kTimeout, kEnd, kError };

class PacketSource {
public:
    PacketSource() = default;
    ~PacketSource();
    PacketSource(const PacketSource&) = delete;
    PacketSource& operator=(const PacketSource&) = delete;

    // 0 on success; otherwise `why` says why the capture cannot be used.
    int OpenFile(const std::string& path, std::string& why);
    int OpenLive(const std::string& interfaceName, std::string& why);
    // A capture file's bytes in memory, which must outlive the source.
    int OpenMemory(std::span<const std::uint8_t> bytes, std::string& why);
    // The next packet; kOther for one that is not a whole IPv4 UDP datagram.
    ReadResult Next(Datagram& out, std::string& why);
    std::uint64_t Fragments() const { return fragments_; }
    // Packets the kernel dropped before the capture saw them (live only).
    std::uint64_t KernelDrops() const;
    // Ends a live capture's wait from a signal handler.
    void BreakLoop();

private:
    int CheckLinkType(std::string& why);

    pcap* handle_ = nullptr;
    int linkType_ = 0;
    std::uint64_t fragments_ = 0;
};

// The IPv4 UDP datagram in a frame of the given link type (a DLT_ value);
// false for anything else. Exposed for the tests and the fuzz target.
bool ReadFrame(int linkType, std::span<const std::uint8_t> frame, Datagram& out, bool& fragment);

}  // namespace kestrum::analyze
