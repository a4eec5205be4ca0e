// IEEE 1588-2008 management messages as ptp4l answers them on its Unix
// datagram socket (the protocol its pmc client speaks): GET requests for the
// data sets a sender needs, and the parsers of their answers. Plain bytes in
// and out; time/ptp_client does the socket.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrum::st2110 {

// Management ids (IEEE 1588-2008 table 40, and linuxptp's own).
enum class PtpManagementId : std::uint16_t {
    DefaultDataSet = 0x2000,
    ParentDataSet = 0x2002,
    TimePropertiesDataSet = 0x2003,
    TimeStatusNp = 0xC000,
    GrandmasterSettingsNp = 0xC001,
    PortPropertiesNp = 0xC004,
};

// IEEE 1588-2008 portState values.
enum class PtpPortState : std::uint8_t {
    Initializing = 1,
    Faulty = 2,
    Disabled = 3,
    Listening = 4,
    PreMaster = 5,
    Master = 6,
    Passive = 7,
    Uncalibrated = 8,
    Slave = 9,
};
// "SLAVE", "UNCALIBRATED", ... as pmc writes them; "state N" for others.
std::string PtpPortStateName(std::uint8_t state);

using ClockIdentity = std::array<std::uint8_t, 8>;

// "001122.fffe.334455", as ptp4l and pmc write it.
std::string ClockIdentityText(const ClockIdentity& identity);
// "00-11-22-FF-FE-33-44-55", as an SDP's ts-refclk names a grandmaster.
std::string ClockIdentitySdpText(const ClockIdentity& identity);

// A GET with every target port (wildcard) and no boundary hops.
std::vector<std::uint8_t> BuildPtpGet(PtpManagementId id, std::uint8_t domain, std::uint16_t sequenceId,
                                      const ClockIdentity& sourceIdentity);

struct PtpResponse {
    PtpManagementId id = PtpManagementId::DefaultDataSet;
    std::uint16_t sequenceId = 0;
    std::uint8_t domain = 0;
    std::vector<std::uint8_t> data;  // the TLV's data, after the management id
};

// A RESPONSE carrying a MANAGEMENT TLV; false for anything else (an error
// status TLV, another action, a short or inconsistent message).
bool ParsePtpResponse(std::span<const std::uint8_t> bytes, PtpResponse& out);

struct DefaultDataSet {
    std::uint16_t numberPorts = 0;
    ClockIdentity clockIdentity{};
    std::uint8_t domain = 0;
};
struct ParentDataSet {
    ClockIdentity grandmasterIdentity{};
};
struct TimeProperties {
    std::int16_t currentUtcOffset = 0;
    bool utcOffsetValid = false;
    bool ptpTimescale = false;
    bool timeTraceable = false;
};
// linuxptp's GRANDMASTER_SETTINGS_NP: on a follower, the UTC offset ptp4l
// itself holds, the one it takes off the grandmaster's PTP time when it
// steers the system clock.
struct GrandmasterSettings {
    std::int16_t utcOffset = 0;
    std::uint8_t timeFlags = 0;
};
struct TimeStatus {
    std::int64_t masterOffsetNs = 0;
    bool gmPresent = false;
    ClockIdentity gmIdentity{};
};

// linuxptp's PORT_PROPERTIES_NP: a port, its state and its interface.
struct PortProperties {
    std::uint16_t portNumber = 0;
    std::uint8_t portState = 0;
    std::string interfaceName;
};

bool ParsePortProperties(std::span<const std::uint8_t> data, PortProperties& out);
bool ParseDefaultDataSet(std::span<const std::uint8_t> data, DefaultDataSet& out);
bool ParseParentDataSet(std::span<const std::uint8_t> data, ParentDataSet& out);
bool ParseTimeProperties(std::span<const std::uint8_t> data, TimeProperties& out);
bool ParseTimeStatus(std::span<const std::uint8_t> data, TimeStatus& out);
bool ParseGrandmasterSettings(std::span<const std::uint8_t> data, GrandmasterSettings& out);

}  // namespace kestrum::st2110
