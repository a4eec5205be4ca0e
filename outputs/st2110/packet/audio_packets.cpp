/*
 * Picks a packet size for an audio format, then cuts 16-bit little-endian samples into RTP packets
 * of 24-bit big-endian ones. Samples short of a packet stay in pending_ for a later Push, and the
 * sequence number lives in the caller's RtpStreamState.
 */
#include "outputs/st2110/packet/audio_packets.h"

#include "outputs/st2110/packet/rtp_header.h"

namespace kestrum::st2110 {

AudioPacketShape AudioShapeFor(std::uint32_t sampleRate, std::uint32_t channels, std::size_t maxPayloadBytes) {
    AudioPacketShape shape;
    shape.sampleRate = sampleRate;
    shape.channels = channels;
    shape.samplesPerPacket = 0;
    // A refused format keeps samplesPerPacket at 0, which makes Push do nothing. Multiples of 8000
    // Hz give whole samples even in 125 us.
    if (sampleRate == 0 || sampleRate % 8000 != 0 || channels == 0 || channels > 64) return shape;
    shape.packetTimeUs = channels <= 8 ? 1000 : 125;
    // 48000 Hz gives 48000 / 1000 = 48 samples in 1 ms, or 48000 / 8000 = 6 in 125 us.
    const std::uint32_t samples = sampleRate / (1'000'000 / shape.packetTimeUs);
    if (kRtpHeaderBytes + std::size_t{samples} * channels * 3 > maxPayloadBytes) return shape;
    shape.samplesPerPacket = samples;
    return shape;
}

const char* PacketTimeText(const AudioPacketShape& shape) {
    return shape.packetTimeUs == 1000 ? "1" : "0.125";
}

AudioPacketiser::AudioPacketiser(const AudioPacketShape& shape, RtpStreamState& rtp, std::uint64_t firstSample)
    : shape_(shape), rtp_(&rtp), nextSample_(firstSample) {
    pending_.reserve(std::size_t{shape.samplesPerPacket} * shape.channels * 3);
}

void AudioPacketiser::Push(std::span<const std::uint8_t> samples16,
                           std::vector<std::vector<std::uint8_t>>& packets) {
    if (shape_.samplesPerPacket == 0) return;
    const std::size_t packetData = std::size_t{shape_.samplesPerPacket} * shape_.channels * 3;
    for (std::size_t i = 0; i + 1 < samples16.size(); i += 2) {
        // Bytes 34 12 (0x1234) become 12 34 00.
        pending_.push_back(samples16[i + 1]);
        pending_.push_back(samples16[i]);
        pending_.push_back(0);
        if (pending_.size() < packetData) continue;
        std::vector<std::uint8_t> packet(kRtpHeaderBytes + packetData);
        // The casts wrap the sequence at 16 bits and the timestamp, a sample count, at 32.
        WriteRtpHeader(packet.data(), false, rtp_->payloadType, static_cast<std::uint16_t>(rtp_->sequence++),
                       static_cast<std::uint32_t>(nextSample_), rtp_->ssrc);
        std::copy(pending_.begin(), pending_.end(), packet.begin() + kRtpHeaderBytes);
        packets.push_back(std::move(packet));
        pending_.clear();
        nextSample_ += shape_.samplesPerPacket;
    }
}

}  // namespace kestrum::st2110
