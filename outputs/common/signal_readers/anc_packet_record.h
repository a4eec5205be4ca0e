// What the keep-alive reader finds in a packet on a VBI line or in an
// ancillary RTP packet: the SMPTE ST 291 layer's checks and the SCTE 104
// keep-alive message it carries.
#pragma once

#include <cstdint>

namespace kestrum::signal_readers {

// A keep-alive packet found on a VBI line, decoded and checked.
struct AncPacketRecord {
    std::uint64_t position = 0;  // frame it was played in (0 until played)
    std::int32_t field = 0;
    std::int32_t line = 0;
    std::int32_t format = 0;  // VBI format: 0 (8-bit) or 2 (10-bit words)
    bool hd = false;          // placement: every other byte or word

    // SMPTE ST 291 layer. The 8-bit form is completed (parity bits and the
    // checksum added) before it is checked, so its parity and checksum pass.
    bool complete = false;     // all data count + 7 words are on the line
    bool containerOk = false;  // 10-bit: bits 5..0 of every container are zero
    bool parityOk = false;
    bool checksumOk = false;
    std::uint8_t did = 0;
    std::uint8_t sdid = 0;
    std::uint8_t dataCount = 0;
    std::uint8_t payloadDescriptor = 0;

    // SCTE 104 keep-alive message.
    std::uint16_t opId = 0;
    std::uint16_t messageSize = 0;
    std::uint8_t messageNumber = 0;
    std::uint32_t seconds = 0;       // since 1980-01-06 00:00:00 UTC
    std::uint32_t microseconds = 0;

    bool IdentifiersOk() const {
        return did == 0x41 && sdid == 0x07 && dataCount == 22 && payloadDescriptor == 0x08;
    }
    bool MessageOk() const { return opId == 0x0003 && messageSize == 21 && microseconds < 1000000; }
    bool Valid() const {
        return complete && containerOk && parityOk && checksumOk && IdentifiersOk() && MessageOk();
    }
};

}  // namespace kestrum::signal_readers
