#include "outputs/gstreamer/engine/anc_rtp.h"

namespace kestrum::gst_output {
namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(std::uint32_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (used_ == 0) out_.push_back(0);
            if ((value >> bit) & 1u) out_.back() |= static_cast<std::uint8_t>(0x80u >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    // Zero bits up to the next 32-bit boundary of the whole packet.
    void AlignTo32() {
        used_ = 0;
        while (out_.size() % 4 != 0) out_.push_back(0);
    }

private:
    std::vector<std::uint8_t>& out_;
    int used_ = 0;
};

constexpr std::size_t kRtpHeaderBytes = 12;
constexpr std::size_t kPayloadHeaderBytes = 8;

}  // namespace

std::vector<std::uint8_t> BuildAncRtpPacket(const AncRtpHeader& header, AncField field,
                                            std::span<const AncOnLine> packets) {
    std::vector<std::uint8_t> out;
    BitWriter bits(out);
    bits.Put(2, 2);  // version
    bits.Put(0, 2);  // no padding, no extension
    bits.Put(0, 4);  // no CSRC
    bits.Put(1, 1);  // marker: the field's last packet
    bits.Put(header.payloadType & 0x7Fu, 7);
    bits.Put(header.sequence & 0xFFFFu, 16);
    bits.Put(header.timestamp, 32);
    bits.Put(header.ssrc, 32);

    bits.Put(header.sequence >> 16, 16);
    bits.Put(0, 16);  // length, filled in below
    bits.Put(static_cast<std::uint32_t>(packets.size() & 0xFF), 8);
    bits.Put(static_cast<std::uint32_t>(field), 2);
    bits.Put(0, 22);
    for (const AncOnLine& packet : packets) {
        bits.Put(0, 1);  // luma (Y) channel
        bits.Put(packet.lineNumber & 0x7FFu, 11);
        bits.Put(0xFFF, 12);  // no horizontal offset given
        bits.Put(0, 1);       // no stream number
        bits.Put(0, 7);
        for (std::uint16_t word : packet.words) bits.Put(word & 0x3FFu, 10);
        bits.AlignTo32();
    }
    const std::size_t length = out.size() - kRtpHeaderBytes - kPayloadHeaderBytes;
    out[kRtpHeaderBytes + 2] = static_cast<std::uint8_t>(length >> 8);
    out[kRtpHeaderBytes + 3] = static_cast<std::uint8_t>(length);
    return out;
}

}  // namespace kestrum::gst_output
