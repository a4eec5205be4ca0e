#include "signal/scte104.h"

#include "signal/byte_order.h"

namespace kestrum::signal {
namespace {

constexpr std::size_t kMessageNumberOffset = 10;
constexpr std::size_t kSecondsOffset = 13;
constexpr std::size_t kMicrosecondsOffset = 17;
constexpr std::uint64_t kTicksPerMicrosecond = 10;
constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

Scte104AliveRequest::Scte104AliveRequest()
    : bytes{0x00, 0x03,              // opID: alive_request
            0x00, 0x15,              // messageSize: 21
            0xFF, 0xFF,              // result
            0xFF, 0xFF,              // result_extension
            0x00,                    // protocol_version
            0x00,                    // AS_index
            0x00,                    // message_number
            0x00, 0x00,              // DPI_PID_index
            0x00, 0x00, 0x00, 0x00,  // time: seconds
            0x00, 0x00, 0x00, 0x00}  // time: microseconds
{}

void Scte104AliveRequest::SetScte104Time(std::uint8_t messageNumber, std::uint64_t utcTicks1601) {
    bytes[kMessageNumberOffset] = messageNumber;
    const std::uint64_t microseconds = (utcTicks1601 - kScte104EpochTicks1601) / kTicksPerMicrosecond;
    const std::uint64_t seconds = microseconds / kMicrosecondsPerSecond;
    const std::uint64_t microsecondsOfSecond = microseconds - seconds * kMicrosecondsPerSecond;
    StoreBe32(&bytes[kSecondsOffset], static_cast<std::uint32_t>(seconds));
    StoreBe32(&bytes[kMicrosecondsOffset], static_cast<std::uint32_t>(microsecondsOfSecond));
}

}  // namespace kestrum::signal
