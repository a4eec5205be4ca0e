// ST 2110-30 audio: L24 (RFC 3190) samples, big-endian, channels interleaved,
// in packets of a fixed time: 1 ms up to 8 channels, 125 us above (the
// conformance levels of ST 2110-30, up to 64 channels in 125 us within the
// standard UDP size). The program's 16-bit samples become the top two bytes of
// each 24-bit sample. Packets do not follow video frames (800.8 samples a
// frame at 59.94 Hz): samples wait here until a packet's worth has come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "outputs/st2110/packet/rtp_header.h"

namespace kestrum::st2110 {

struct AudioPacketShape {
    std::uint32_t sampleRate = 48000;
    std::uint32_t channels = 2;
    std::uint32_t samplesPerPacket = 48;
    std::uint32_t packetTimeUs = 1000;
};

// The shape ST 2110-30 gives: 1 ms to 8 channels, 125 us from 9 to 64; a
// shape with samplesPerPacket 0 when the rate is not a multiple of 8 kHz or
// the packet would not fit maxPayloadBytes.
AudioPacketShape AudioShapeFor(std::uint32_t sampleRate, std::uint32_t channels, std::size_t maxPayloadBytes);

// "1", "0.125": the SDP's a=ptime in milliseconds.
const char* PacketTimeText(const AudioPacketShape& shape);

class AudioPacketiser {
public:
    // Stamps `rtp`'s payload type and SSRC and counts its sequence on; `rtp`
    // outlives the packetiser.
    AudioPacketiser(const AudioPacketShape& shape, RtpStreamState& rtp, std::uint64_t firstSample);

    // Takes interleaved 16-bit little-endian sample frames and appends each
    // whole packet they complete to `packets`.
    void Push(std::span<const std::uint8_t> samples16, std::vector<std::vector<std::uint8_t>>& packets);

    // Media clock of the first sample not yet sent (pending ones included).
    std::uint64_t nextSample() const { return nextSample_ + pending_.size() / (std::size_t{shape_.channels} * 3); }
    // Media clock of the next packet's first sample.
    std::uint64_t nextPacketSample() const { return nextSample_; }
    // Drops the samples waiting and goes on at `firstSample` (after a gap).
    void Restart(std::uint64_t firstSample) {
        pending_.clear();
        nextSample_ = firstSample;
    }

private:
    AudioPacketShape shape_;
    RtpStreamState* rtp_;
    std::uint64_t nextSample_;  // media clock of the next packet's first sample
    std::vector<std::uint8_t> pending_;  // L24 bytes of a packet being filled
};

}  // namespace kestrum::st2110
