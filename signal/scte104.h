// The SCTE 104 keep-alive message: a single_operation_message with opID
// alive_request, 21 bytes in wire order, every multi-byte field big-endian.
//
//   offset width field               value
//   0      2     opID                0x0003 (alive_request)
//   2      2     messageSize         0x0015 (21, the whole message)
//   4      2     result              0xFFFF
//   6      2     result_extension    0xFFFF
//   8      1     protocol_version    0
//   9      1     AS_index            0
//   10     1     message_number      set by SetScte104Time
//   11     2     DPI_PID_index       0
//   13     4     time: seconds       since 1980-01-06 00:00:00 UTC, low 32 bits
//   17     4     time: microseconds  0 .. 999999
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrum::signal {

// 1980-01-06 00:00:00 UTC (the SCTE 104 time epoch) in 100-ns ticks since
// 1601-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kScte104EpochTicks1601 = 119604384000000000ull;

inline constexpr std::size_t kScte104AliveRequestBytes = 21;

struct Scte104AliveRequest {
    std::array<std::uint8_t, kScte104AliveRequestBytes> bytes;

    // Fills the fixed fields; message number and time are 0.
    Scte104AliveRequest();

    // Writes the message number (byte 10) and the time (bytes 13 to 20) from
    // a UTC clock reading in 100-ns ticks since 1601, and nothing else.
    // Microseconds since the epoch are the unsigned 64-bit difference / 10;
    // a reading before the epoch wraps like the unsigned difference does.
    void SetScte104Time(std::uint8_t messageNumber, std::uint64_t utcTicks1601);
};

}  // namespace kestrum::signal
