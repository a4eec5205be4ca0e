// Session descriptions for the three network streams the output sends:
// uncompressed video, 24-bit PCM audio and ancillary data. A receiver (or
// ffmpeg/gst-launch in the tests) opens the text to join a stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::rtp {

enum class SdpEssence { Video, Audio, Ancillary };

struct DidSdid {
    uint8_t did = 0;
    uint8_t sdid = 0;
};

// SMPTE ST 2022-7: the same packets on a second path, to another
// destination from another source address, on the same port.
struct SdpSecondPath {
    std::string sourceAddress;
    std::string destinationAddress;
};

struct SdpStream {
    SdpEssence essence = SdpEssence::Video;
    std::string sessionName = "Kestrum";
    uint64_t sessionId = 0;                // origin line; a sender picks one per session
    std::string sourceAddress = "127.0.0.1";  // the sender's own address
    std::string destinationAddress = "127.0.0.1";
    uint16_t port = 5004;
    uint8_t ttl = 32;  // written only for a multicast destination
    uint8_t payloadType = 96;
    // a=ts-refclk value ("ptp=IEEE1588-2008:<gm>:<domain>", "localmac=<mac>");
    // empty: no such line.
    std::string tsRefClk;

    // Video
    uint32_t width = 1920;
    uint32_t height = 1080;
    uint32_t rateNumerator = 25;   // frames per second as a fraction:
    uint32_t rateDenominator = 1;  // 30000/1001, or 25/1 written as 25
    uint8_t depth = 10;            // 8 or 10 bits per sample
    bool interlaced = false;
    std::string senderType = "2110TPN";  // TP= of the format parameters
    // The UDP size limit of ST 2110-10 the sender keeps: 1460 (standard,
    // which a receiver assumes) or 8960 (extended, written as MAXUDP=8960).
    uint32_t maxUdpBytes = 1460;
    std::optional<uint32_t> troffUs;     // TROFF=: the first read's offset, when not the default

    // Audio: 24-bit samples.
    uint32_t channels = 2;
    uint32_t sampleRate = 48000;
    std::string packetTimeMs = "0.125";  // a=ptime

    // Ancillary: the packet kinds the stream carries. The frame rate and
    // scan above are the video's, which ST 2110-40 asks the description to
    // state (exactframerate).
    std::vector<DidSdid> didSdid;

    // With a second path the description holds one media section a path,
    // grouped as duplicates (RFC 7104: a=group:DUP primary secondary, each
    // section with its own connection line, right after its m= line as RFC
    // 4566 orders them, and a=mid).
    std::optional<SdpSecondPath> secondPath;
};

// True for 224.0.0.0 to 239.255.255.255 written as a dotted quad.
bool IsMulticastIpv4(const std::string& address);

// The whole description, lines ended with CRLF.
std::string SdpText(const SdpStream& stream);

}  // namespace kestrum::rtp
