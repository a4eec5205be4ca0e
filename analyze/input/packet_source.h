// UDP datagrams out of a capture file (pcap or pcapng) or off a network
// interface, through libpcap, with their arrival times. IPv4 over Ethernet
// (VLAN tags stepped over), Linux cooked captures (v1 and v2), raw IP and
// BSD loopback are read; fragments are counted and left out. A record cut
// by the capture's snapshot length (tcpdump -s 128) still gives its datagram:
// the bytes captured, and the length it had on the wire.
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
    std::span<const std::uint8_t> payload;  // as far as the capture kept it
    std::size_t wireBytes = 0;               // the UDP payload's length on the wire
    bool Cut() const { return wireBytes > payload.size(); }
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
    // Live only: packets the capture itself dropped (libpcap's buffer was
    // full), and those the interface dropped before it; neither is loss on
    // the network. False when the platform does not say.
    bool CaptureDrops(std::uint64_t& capture, std::uint64_t& interface) const;
    // The capture's snapshot length (the most bytes a record keeps).
    std::uint32_t SnapshotBytes() const;
    // Ends a live capture's wait from a signal handler.
    void BreakLoop();

private:
    int CheckLinkType(std::string& why);

    pcap* handle_ = nullptr;
    int linkType_ = 0;
    std::uint64_t fragments_ = 0;
};

// The IPv4 UDP datagram in a frame of the given link type (a DLT_ value)
// that was `wireBytes` long (at least the captured bytes), cut or whole;
// false for anything else. Exposed for the tests and the fuzz target.
bool ReadFrame(int linkType, std::span<const std::uint8_t> frame, std::size_t wireBytes, Datagram& out, bool& fragment);

}  // namespace kestrum::analyze
