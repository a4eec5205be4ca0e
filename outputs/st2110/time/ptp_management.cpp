#include "outputs/st2110/time/ptp_management.h"

#include <cstdio>

namespace kestrum::st2110 {
namespace {

// IEEE 1588-2008 13.3 (common header), 15.4 (management message), 15.5
// (management TLV).
constexpr std::size_t kHeaderBytes = 34;
constexpr std::size_t kManagementBytes = 14;  // target port, hops, action
constexpr std::uint8_t kMessageTypeManagement = 0x0D;
constexpr std::uint8_t kControlManagement = 0x04;
constexpr std::uint8_t kActionGet = 0;
constexpr std::uint8_t kActionResponse = 2;
constexpr std::uint16_t kTlvManagement = 0x0001;

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) << 16 | U16(b, at + 2);
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
ClockIdentity Identity(std::span<const std::uint8_t> b, std::size_t at) {
    ClockIdentity id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = b[at + i];
    return id;
}

}  // namespace

std::string ClockIdentityText(const ClockIdentity& i) {
    char text[24];
    std::snprintf(text, sizeof text, "%02x%02x%02x.%02x%02x.%02x%02x%02x", i[0], i[1], i[2], i[3], i[4], i[5], i[6],
                  i[7]);
    return text;
}

std::string ClockIdentitySdpText(const ClockIdentity& i) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", i[0], i[1], i[2], i[3], i[4], i[5],
                  i[6], i[7]);
    return text;
}

std::vector<std::uint8_t> BuildPtpGet(PtpManagementId id, std::uint8_t domain, std::uint16_t sequenceId,
                                      const ClockIdentity& sourceIdentity) {
    constexpr std::size_t kTlvBytes = 6;  // type, length, management id; no data for GET
    std::vector<std::uint8_t> b(kHeaderBytes + kManagementBytes + kTlvBytes, 0);
    b[0] = kMessageTypeManagement;
    b[1] = 2;  // versionPTP
    Put16(b, 2, static_cast<std::uint16_t>(b.size()));
    b[4] = domain;
    for (std::size_t i = 0; i < sourceIdentity.size(); ++i) b[20 + i] = sourceIdentity[i];
    Put16(b, 28, 1);  // source port number
    Put16(b, 30, sequenceId);
    b[32] = kControlManagement;
    b[33] = 0x7F;  // logMessageInterval
    for (std::size_t i = 0; i < 10; ++i) b[kHeaderBytes + i] = 0xFF;  // every clock, every port
    b[kHeaderBytes + 10] = 0;  // startingBoundaryHops
    b[kHeaderBytes + 11] = 0;  // boundaryHops
    b[kHeaderBytes + 12] = kActionGet;
    const std::size_t tlv = kHeaderBytes + kManagementBytes;
    Put16(b, tlv, kTlvManagement);
    Put16(b, tlv + 2, 2);
    Put16(b, tlv + 4, static_cast<std::uint16_t>(id));
    return b;
}

bool ParsePtpResponse(std::span<const std::uint8_t> b, PtpResponse& out) {
    constexpr std::size_t tlv = kHeaderBytes + kManagementBytes;
    if (b.size() < tlv + 6) return false;
    if ((b[0] & 0x0F) != kMessageTypeManagement || (b[1] & 0x0F) != 2) return false;
    const std::size_t length = U16(b, 2);
    if (length > b.size() || length < tlv + 6) return false;
    if ((b[kHeaderBytes + 12] & 0x0F) != kActionResponse) return false;
    if (U16(b, tlv) != kTlvManagement) return false;
    const std::size_t tlvLength = U16(b, tlv + 2);
    if (tlvLength < 2 || tlv + 4 + tlvLength > length) return false;
    out.domain = b[4];
    out.sequenceId = U16(b, 30);
    out.id = static_cast<PtpManagementId>(U16(b, tlv + 4));
    out.data.assign(b.begin() + static_cast<std::ptrdiff_t>(tlv + 6),
                    b.begin() + static_cast<std::ptrdiff_t>(tlv + 4 + tlvLength));
    return true;
}

std::string PtpPortStateName(std::uint8_t state) {
    static const char* const kNames[] = {"INITIALIZING", "FAULTY",  "DISABLED",     "LISTENING", "PRE_MASTER",
                                         "MASTER",       "PASSIVE", "UNCALIBRATED", "SLAVE"};
    if (state >= 1 && state <= 9) return kNames[state - 1];
    return "state " + std::to_string(state);
}

bool ParsePortProperties(std::span<const std::uint8_t> d, PortProperties& out) {
    // portIdentity(10), port_state, timestamping, interface (PTPText: length, text)
    if (d.size() < 13) return false;
    const std::size_t length = d[12];
    if (13 + length > d.size()) return false;
    out.portNumber = U16(d, 8);
    out.portState = d[10];
    out.interfaceName.assign(d.begin() + 13, d.begin() + 13 + static_cast<std::ptrdiff_t>(length));
    return true;
}

bool ParseDefaultDataSet(std::span<const std::uint8_t> d, DefaultDataSet& out) {
    // flags, reserved, numberPorts, priority1, clockQuality(4), priority2,
    // clockIdentity(8), domainNumber, reserved
    if (d.size() < 20) return false;
    out.numberPorts = U16(d, 2);
    out.clockIdentity = Identity(d, 10);
    out.domain = d[18];
    return true;
}

bool ParseParentDataSet(std::span<const std::uint8_t> d, ParentDataSet& out) {
    // parentPortIdentity(10), parentStats, reserved, variance(2),
    // phaseChangeRate(4), gmPriority1, gmClockQuality(4), gmPriority2,
    // grandmasterIdentity(8)
    if (d.size() < 32) return false;
    out.grandmasterIdentity = Identity(d, 24);
    return true;
}

bool ParseTimeProperties(std::span<const std::uint8_t> d, TimeProperties& out) {
    if (d.size() < 4) return false;
    out.currentUtcOffset = static_cast<std::int16_t>(U16(d, 0));
    out.utcOffsetValid = (d[2] & 0x04) != 0;
    out.ptpTimescale = (d[2] & 0x08) != 0;
    out.timeTraceable = (d[2] & 0x10) != 0;
    return true;
}

bool ParseGrandmasterSettings(std::span<const std::uint8_t> d, GrandmasterSettings& out) {
    // clockQuality(4), utc_offset(2), time_flags(1), time_source(1)
    if (d.size() < 8) return false;
    out.utcOffset = static_cast<std::int16_t>(U16(d, 4));
    out.timeFlags = d[6];
    return true;
}

bool ParseTimeStatus(std::span<const std::uint8_t> d, TimeStatus& out) {
    // master_offset(8), ingress_time(8), cumulativeScaledRateOffset(4),
    // scaledLastGmPhaseChange(4), gmTimeBaseIndicator(2),
    // lastGmPhaseChange(12), gmPresent(4), gmIdentity(8)
    if (d.size() < 50) return false;
    out.masterOffsetNs = static_cast<std::int64_t>(static_cast<std::uint64_t>(U32(d, 0)) << 32 | U32(d, 4));
    out.gmPresent = U32(d, 38) != 0;
    out.gmIdentity = Identity(d, 42);
    return true;
}

}  // namespace kestrum::st2110
