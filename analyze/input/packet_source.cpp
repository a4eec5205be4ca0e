#include "analyze/input/packet_source.h"

#include <pcap/pcap.h>

#include <cstdio>

namespace kestrum::analyze {
namespace {

std::uint16_t Be16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

// Offset of the IPv4 header in the frame, or false when it carries something else.
bool NetworkStart(int linkType, std::span<const std::uint8_t> frame, std::size_t& start) {
    constexpr std::uint16_t kIpv4 = 0x0800;
    constexpr std::uint16_t kVlan = 0x8100;
    constexpr std::uint16_t kQinQ = 0x88A8;
    switch (linkType) {
    case DLT_EN10MB: {
        if (frame.size() < 14) return false;
        std::size_t at = 12;
        std::uint16_t type = Be16(&frame[at]);
        for (int tags = 0; (type == kVlan || type == kQinQ) && tags < 2; ++tags) {
            at += 4;
            if (at + 2 > frame.size()) return false;
            type = Be16(&frame[at]);
        }
        start = at + 2;
        return type == kIpv4;
    }
    case DLT_LINUX_SLL:
        if (frame.size() < 16) return false;
        start = 16;
        return Be16(&frame[14]) == kIpv4;
    case DLT_LINUX_SLL2:
        if (frame.size() < 20) return false;
        start = 20;
        return Be16(&frame[0]) == kIpv4;
    case DLT_RAW:
#ifdef DLT_IPV4
    case DLT_IPV4:
#endif
        start = 0;
        return true;
    case DLT_NULL: {
        if (frame.size() < 4) return false;
        start = 4;
        const std::uint32_t family = frame[0] | frame[1] << 8 | frame[2] << 16 | std::uint32_t{frame[3]} << 24;
        return family == 2 || family == 0x02000000;  // AF_INET in either byte order
    }
    default: return false;
    }
}

}  // namespace

bool ReadFrame(int linkType, std::span<const std::uint8_t> frame, std::size_t wireBytes, Datagram& out, bool& fragment) {
    fragment = false;
    std::size_t ip = 0;
    if (!NetworkStart(linkType, frame, ip) || ip + 20 > frame.size()) return false;
    const std::uint8_t* header = frame.data() + ip;
    if ((header[0] >> 4) != 4) return false;
    const std::size_t headerBytes = std::size_t{header[0] & 0x0Fu} * 4;
    const std::size_t totalBytes = Be16(header + 2);
    // Cut by the snapshot length: the record says how long the frame was.
    const bool cut = ip + totalBytes > frame.size();
    if (headerBytes < 20 || totalBytes < headerBytes + 8 || ip + headerBytes + 8 > frame.size() ||
        (cut && ip + totalBytes > wireBytes))
        return false;
    if (header[9] != 17) return false;  // UDP
    const std::uint16_t flagsAndOffset = Be16(header + 6);
    if ((flagsAndOffset & 0x3FFF) != 0) {  // more fragments, or not the first
        fragment = true;
        return false;
    }
    const std::uint8_t* udp = header + headerBytes;
    const std::size_t udpBytes = Be16(udp + 4);
    if (udpBytes < 8 || headerBytes + udpBytes > totalBytes) return false;
    out.destination = std::uint32_t{header[16]} << 24 | std::uint32_t{header[17]} << 16 |
                      std::uint32_t{header[18]} << 8 | header[19];
    out.port = Be16(udp + 2);
    const std::size_t captured = frame.size() - (ip + headerBytes + 8);
    out.wireBytes = udpBytes - 8;
    out.payload = std::span<const std::uint8_t>(udp + 8, out.wireBytes < captured ? out.wireBytes : captured);
    return true;
}

PacketSource::~PacketSource() {
    if (handle_ != nullptr) pcap_close(handle_);
}

int PacketSource::CheckLinkType(std::string& why) {
    linkType_ = pcap_datalink(handle_);
    switch (linkType_) {
    case DLT_EN10MB:
    case DLT_LINUX_SLL:
    case DLT_LINUX_SLL2:
    case DLT_RAW:
#ifdef DLT_IPV4
    case DLT_IPV4:
#endif
    case DLT_NULL: return 0;
    default: {
        const char* name = pcap_datalink_val_to_name(linkType_);
        why = std::string("link type ") + (name ? name : std::to_string(linkType_)) +
              " is not Ethernet, Linux cooked, raw IP or loopback";
        return 1;
    }
    }
}

int PacketSource::OpenFile(const std::string& path, std::string& why) {
    char error[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, error);
    if (handle_ == nullptr) {
        why = path + ": " + error;
        return 1;
    }
    return CheckLinkType(why);
}

int PacketSource::OpenMemory(std::span<const std::uint8_t> bytes, std::string& why) {
    if (bytes.empty()) {
        why = "empty capture";
        return 1;
    }
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) {
        why = "cannot read the capture from memory";
        return 1;
    }
    char error[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_fopen_offline_with_tstamp_precision(file, PCAP_TSTAMP_PRECISION_NANO, error);
    if (handle_ == nullptr) {  // the file is not taken over then
        std::fclose(file);
        why = error;
        return 1;
    }
    return CheckLinkType(why);
}

int PacketSource::OpenLive(const std::string& interfaceName, std::string& why) {
    char error[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_create(interfaceName.c_str(), error);
    if (handle_ == nullptr) {
        why = interfaceName + ": " + error;
        return 1;
    }
    constexpr int kBufferBytes = 256 << 20;  // a second of 1080p60 and more
    pcap_set_snaplen(handle_, 65535);
    pcap_set_immediate_mode(handle_, 1);
    pcap_set_buffer_size(handle_, kBufferBytes);
    pcap_set_timeout(handle_, 200);
    pcap_set_tstamp_precision(handle_, PCAP_TSTAMP_PRECISION_NANO);
    if (pcap_activate(handle_) < 0) {
        why = interfaceName + ": " + pcap_geterr(handle_);
        return 1;
    }
    bpf_program filter{};
    if (pcap_compile(handle_, &filter, "udp", 1, PCAP_NETMASK_UNKNOWN) == 0) {
        pcap_setfilter(handle_, &filter);
        pcap_freecode(&filter);
    }
    return CheckLinkType(why);
}

ReadResult PacketSource::Next(Datagram& out, std::string& why) {
    pcap_pkthdr* header = nullptr;
    const std::uint8_t* data = nullptr;
    const int result = pcap_next_ex(handle_, &header, &data);
    if (result == 0) return ReadResult::kTimeout;
    if (result == PCAP_ERROR_BREAK) return ReadResult::kEnd;
    if (result < 0) {
        why = pcap_geterr(handle_);
        return ReadResult::kError;
    }
    // A frame cut short by the snapshot length is read as far as it goes.
    bool fragment = false;
    const std::size_t wireBytes = header->len > header->caplen ? header->len : header->caplen;
    if (!ReadFrame(linkType_, std::span<const std::uint8_t>(data, header->caplen), wireBytes, out, fragment)) {
        if (fragment) ++fragments_;
        return ReadResult::kOther;
    }
    out.arrivalUtcNs = std::int64_t{header->ts.tv_sec} * 1000000000 + header->ts.tv_usec;  // nanoseconds here
    return ReadResult::kDatagram;
}

bool PacketSource::CaptureDrops(std::uint64_t& capture, std::uint64_t& interface) const {
    pcap_stat stats{};
    if (handle_ == nullptr || pcap_stats(handle_, &stats) != 0) return false;
    capture = stats.ps_drop;
    interface = stats.ps_ifdrop;
    return true;
}

std::uint32_t PacketSource::SnapshotBytes() const {
    return handle_ != nullptr ? static_cast<std::uint32_t>(pcap_snapshot(handle_)) : 0;
}

void PacketSource::BreakLoop() {
    if (handle_ != nullptr) pcap_breakloop(handle_);
}

}  // namespace kestrum::analyze
