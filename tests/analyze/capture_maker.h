// Makes small captures of Kestrum's signal for the analyser's tests: a tiny
// video format with the wipe, the tone on two channels, and the keep-alives,
// sent on a schedule a narrow sender keeps, with faults injected on request.
// A tiny raster has no ST 2110-21 model; the pacing tests use 720 lines.
// Written as classic pcap (Ethernet, nanosecond times) with the SDP files of
// the three streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::analyze_test {

enum class Injected {
    kNone,
    kLostPacket,
    kRepeatedFrame,
    kOneSampleAudioGap,
    kMissingKeepAlive,
    kBurstAboveCmax,
    kTimestampOffEpoch,
    kAudioLate,  // the whole audio stream 30 sample frames behind its pictures
    kLatePicture,         // a picture sent 1 ms late, first packet and all
    kLateWithinPicture,   // a picture's packets from the ninth on one TRS late
    kEveryPictureBursts,  // every picture's packets at once
    kLostOnSecondPath,    // a packet the second path lost (the first has it)
};

struct CaptureShape {
    std::uint32_t width = 64;
    std::uint32_t height = 16;  // one row a packet
    std::uint32_t depth = 8;
    std::uint32_t rateNumerator = 50;
    std::uint32_t rateDenominator = 1;
    std::uint32_t pictures = 2100;  // keep-alives at pictures 0, 1000 and 2000
    bool audio = true;
    bool keepAlives = true;
    // The video on a second path too (ST 2022-7): the same packets to
    // 239.2.1.1, 2 us later, the SDP a duplicate group of both.
    bool secondPath = false;
    Injected fault = Injected::kNone;
    std::uint32_t faultPicture = 1500;  // where the fault goes
    // The time from the sender to the capture, and how long before its
    // receiver's read each video packet is sent.
    std::int64_t pathDelayNs = 1000000;
    std::int64_t leadNs = 0;
    std::string refClock;  // the video SDP's a=ts-refclk; empty: none
};

struct CaptureFiles {
    std::string pcap;
    std::vector<std::string> sdp;  // video, then audio and ancillary when made
};

// Writes the capture and its SDP files into `folder`, named after `stem`.
CaptureFiles MakeCapture(const CaptureShape& shape, const std::string& folder, const std::string& stem);

// A pcap file holding `frames` (Ethernet frames with their arrival times).
struct TimedFrame {
    std::int64_t utcNs = 0;
    std::vector<std::uint8_t> bytes;
};
void WritePcap(const std::string& path, const std::vector<TimedFrame>& frames, std::uint32_t linkType = 1);
// The fixed RTP header.
std::vector<std::uint8_t> RtpHeader(std::uint8_t pt, bool marker, std::uint16_t sequence, std::uint32_t timestamp);
// Row of the wipe at `edge`: black before it, white from it (8-bit Cb Y Cr Y,
// or 10-bit pixel groups).
std::vector<std::uint8_t> WipeRow(std::uint32_t width, std::uint32_t depth, std::uint32_t edge);
// An Ethernet/IPv4/UDP frame around a payload.
std::vector<std::uint8_t> UdpFrame(std::uint32_t destination, std::uint16_t port, const std::vector<std::uint8_t>& payload);

}  // namespace kestrum::analyze_test
