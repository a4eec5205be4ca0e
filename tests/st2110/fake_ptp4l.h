// A stand-in for ptp4l on a Unix datagram socket in a folder of the test's
// own: answers the management GETs a sender makes with the state it is
// given (grandmaster present or not, domain, offset, ports), or stays
// silent. Also the hand-made answers themselves, for the parser tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outputs/st2110/time/ptp_management.h"

namespace kestrum::st2110::test {

inline constexpr ClockIdentity kFakeGrandmaster = {0x00, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55};
inline constexpr ClockIdentity kFakeLocalClock = {0xAA, 0xBB, 0xCC, 0xFF, 0xFE, 0xDD, 0xEE, 0x01};

struct FakePort {
    std::string interfaceName;
    PtpPortState state = PtpPortState::Slave;
};

struct FakePtp4lState {
    bool answer = true;
    bool gmPresent = true;
    std::optional<std::uint8_t> domain;  // empty: the domain each request names
    std::int64_t offsetNs = 85;
    std::vector<FakePort> ports = {{"eth0", PtpPortState::Slave}};
    // The grandmaster's time properties, and the UTC offset ptp4l holds
    // (GRANDMASTER_SETTINGS_NP; empty: that message goes unanswered).
    std::int16_t utcOffset = 37;
    bool utcOffsetValid = true;
    bool ptpTimescale = true;
    std::optional<std::int16_t> ownUtcOffset = 37;
    // Every answer sent from another socket than the one asked.
    bool answerFromElsewhere = false;
};

// A response as ptp4l writes it: the request turned into a RESPONSE with data.
std::vector<std::uint8_t> FakeResponse(PtpManagementId id, std::uint16_t sequence, const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> FakeTimeStatusData(bool present, std::int64_t offsetNs);
std::vector<std::uint8_t> FakeParentData();
std::vector<std::uint8_t> FakeDefaultData(std::uint8_t domain, std::uint16_t ports);
std::vector<std::uint8_t> FakeTimePropertiesData();  // 37 s, valid, PTP timescale, traceable
std::vector<std::uint8_t> FakeTimePropertiesData(std::int16_t offset, bool valid, bool ptpTimescale);
std::vector<std::uint8_t> FakeGrandmasterSettingsData(std::int16_t utcOffset);
std::vector<std::uint8_t> FakePortPropertiesData(std::uint16_t number, PtpPortState state, const std::string& name);

class FakePtp4l {
public:
    FakePtp4l(const std::string& folder, FakePtp4lState state);
    ~FakePtp4l();
    FakePtp4l(const FakePtp4l&) = delete;
    FakePtp4l& operator=(const FakePtp4l&) = delete;
    const std::string& path() const { return path_; }
    bool bound() const { return bound_; }

private:
    void Serve();

    FakePtp4lState state_;
    std::string path_;
    int fd_ = -1;
    int elsewhereFd_ = -1;  // an unbound socket of the same kind
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kestrum::st2110::test
