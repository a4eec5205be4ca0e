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
    kLatePicture,         // a picture sent 500 us late, first packet and all
    kLateWithinPicture,   // a picture's packets from the ninth on one TRS late
    kEveryPictureBursts,  // every picture's packets at once
    kLostOnSecondPath,    // a packet the second path lost (the first has it)
    kDuplicatePacket,     // a video packet sent twice
    kReorderedPacket,     // two video packets swapped
    kPacketTooLarge,      // a video packet padded beyond 1460 bytes
    kCadenceBreak,        // a picture's timestamp skipped (the wipe moves on with it)
    kPictureIncomplete,   // a packet carries half its row
    kPictureOutOfOrder,   // the wipe three pictures back
    kWrongLevels,         // a grey picture
    kChannelsDiffer,      // one packet's second channel silent
    kKeepAliveNumber,     // the second keep-alive numbered 5
    kKeepAliveInvalid,    // the second keep-alive's checksum broken
    kBadPayload,          // a video packet whose RFC 4175 header runs past its end
    kWrongPayloadType,    // a picture of RTP payload type 98 where the SDP says 96
    kNoMarkers,           // no RTP marker bit on the video
    kNoAudioPackets,      // the audio described but never sent
    kAudioSilence,        // the audio all silence
    kAudioNoise,          // the audio noise
    kAudioOtherTone,      // a 1 kHz sine instead of the tone
    kAudioSilentMidway,   // the tone silent for 100 ms amid the signal
    kAudioSilentEarly,    // the tone ends 200 ms before the pictures do
    kMissingAtOutput,     // three frames black and silent amid the signal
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
    // An empty ancillary packet (ANC_Count 0) with every picture that has no
    // keep-alive, as the ST 2110 output sends one a field or frame.
    bool emptyAncPackets = false;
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
    // Black pictures and silence before the playout's first frame and after
    // its last, among the pictures; the keep-alives count from the first
    // frame on, offset by `counterOffset` (at counter 0, 1000, ...).
    std::uint32_t blackBefore = 0;
    std::uint32_t blackAfter = 0;
    std::uint32_t counterOffset = 0;
    // What the video SDP says, where it differs from the stream (0: as sent).
    // The capture's start on TAI, on a picture's start (0: some time in 2026).
    std::int64_t startTaiMs = 0;
    std::uint32_t sdpDepth = 0;
    std::uint32_t sdpWidth = 0;
    bool sdpInterlaced = false;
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
