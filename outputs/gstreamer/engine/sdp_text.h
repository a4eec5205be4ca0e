// Session descriptions of the ST 2110 streams, one per stream, as receivers
// (ffmpeg, GStreamer) read them.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::gst_output {

struct SdpVideo {
    std::string address;
    std::uint16_t port = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rateNumerator = 25;
    std::int32_t rateDenominator = 1;
    std::int32_t depth = 8;
    bool interlaced = false;
};

struct SdpAudio {
    std::string address;
    std::uint16_t port = 0;
    std::int32_t sampleRate = 48000;
    std::int32_t channels = 2;
};

struct SdpAnc {
    std::string address;
    std::uint16_t port = 0;
    std::uint32_t payloadType = 100;
};

// ST 2110-20: RFC 4175 raw video, payload type 96.
std::string VideoSdp(const SdpVideo& video, const std::string& sessionName);
// ST 2110-30: L24 audio in 125 us packets, payload type 97.
std::string AudioSdp(const SdpAudio& audio, const std::string& sessionName);
// ST 2110-40: RFC 8331 ancillary data carrying the SCTE 104 keep-alive.
std::string AncSdp(const SdpAnc& anc, const std::string& sessionName);

}  // namespace kestrum::gst_output
