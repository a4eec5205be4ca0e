// Asks the local ptp4l, over its management socket, which grandmaster the
// machine follows: identity, domain, whether one is present, the offset from
// it, the UTC offset of the PTP timescale, and the state and interface of
// each of its ports. A one-shot query, bounded in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outputs/st2110/time/ptp_management.h"

namespace kestrum::st2110 {

inline constexpr const char* kDefaultPtpSocket = "/var/run/ptp4l";

struct PtpStatus {
    bool gmPresent = false;
    ClockIdentity grandmaster{};
    ClockIdentity localClock{};
    std::uint8_t domain = 0;
    std::int64_t masterOffsetNs = 0;
    std::int16_t currentUtcOffset = 0;
    bool utcOffsetValid = false;
    bool ptpTimescale = false;   // the grandmaster's time is on the PTP timescale (else arbitrary)
    bool timeTraceable = false;
    std::optional<std::int16_t> ptp4lUtcOffset;  // the offset ptp4l itself holds (GRANDMASTER_SETTINGS_NP)
    std::vector<PortProperties> ports;  // each port ptp4l runs: its state and interface
};

// 0 when the four data sets and every port's properties came back within `timeoutMs`; otherwise a
// negative value and one line in `error` (no daemon on the socket, no answer,
// a malformed answer). ptp4l's own UTC offset is asked for too and taken
// when it comes (linuxptp's own message). Only answers sent from
// `socketPath` are read: anyone may send to the client's socket.
int QueryPtp(const std::string& socketPath, std::uint8_t domain, int timeoutMs, PtpStatus& status,
             std::string& error);

// Whether a datagram that came from `from` (a sockaddr_un of `fromLength`
// bytes, as recvfrom gives it) was sent by the socket bound at `socketPath`.
bool SentFromSocket(const void* from, std::size_t fromLength, const std::string& socketPath);

}  // namespace kestrum::st2110
