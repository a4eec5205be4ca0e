#include "fake_ptp4l.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kestrum::st2110::test {

std::vector<std::uint8_t> FakeResponse(PtpManagementId id, std::uint16_t sequence, const std::vector<std::uint8_t>& data) {
    auto b = BuildPtpGet(id, 0, sequence, kFakeGrandmaster);
    b[34 + 12] = 2;
    const std::size_t tlvLength = 2 + data.size();
    b[34 + 14 + 2] = static_cast<std::uint8_t>(tlvLength >> 8);
    b[34 + 14 + 3] = static_cast<std::uint8_t>(tlvLength);
    b.insert(b.end(), data.begin(), data.end());
    b[2] = static_cast<std::uint8_t>(b.size() >> 8);
    b[3] = static_cast<std::uint8_t>(b.size());
    return b;
}

std::vector<std::uint8_t> FakeTimeStatusData(bool present, std::int64_t offsetNs) {
    std::vector<std::uint8_t> d(50, 0);
    for (int i = 0; i < 8; ++i) d[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(offsetNs) >> (56 - 8 * i));
    d[41] = present ? 1 : 0;
    std::copy(kFakeGrandmaster.begin(), kFakeGrandmaster.end(), d.begin() + 42);
    return d;
}

std::vector<std::uint8_t> FakeParentData() {
    std::vector<std::uint8_t> d(32, 0);
    std::copy(kFakeGrandmaster.begin(), kFakeGrandmaster.end(), d.begin() + 24);
    return d;
}

std::vector<std::uint8_t> FakeDefaultData(std::uint8_t domain, std::uint16_t ports) {
    std::vector<std::uint8_t> d(20, 0);
    d[2] = static_cast<std::uint8_t>(ports >> 8);
    d[3] = static_cast<std::uint8_t>(ports);
    std::copy(kFakeLocalClock.begin(), kFakeLocalClock.end(), d.begin() + 10);
    d[18] = domain;
    return d;
}

std::vector<std::uint8_t> FakeTimePropertiesData() { return FakeTimePropertiesData(37, true, true); }

std::vector<std::uint8_t> FakeTimePropertiesData(std::int16_t offset, bool valid, bool ptpTimescale) {
    // offset, flags (UTC offset valid 0x04, PTP timescale 0x08, time
    // traceable 0x10 with a valid offset), time source (GPS)
    const auto flags = static_cast<std::uint8_t>((valid ? 0x14 : 0) | (ptpTimescale ? 0x08 : 0));
    return {static_cast<std::uint8_t>(static_cast<std::uint16_t>(offset) >> 8), static_cast<std::uint8_t>(offset), flags,
            0xA0};
}

std::vector<std::uint8_t> FakeGrandmasterSettingsData(std::int16_t utcOffset) {
    // clockQuality(4), utc_offset(2), time_flags(1), time_source(1)
    return {248, 0xFE, 0xFF, 0xFF, static_cast<std::uint8_t>(static_cast<std::uint16_t>(utcOffset) >> 8),
            static_cast<std::uint8_t>(utcOffset), 0, 0xA0};
}

std::vector<std::uint8_t> FakePortPropertiesData(std::uint16_t number, PtpPortState state, const std::string& name) {
    std::vector<std::uint8_t> d(kFakeLocalClock.begin(), kFakeLocalClock.end());
    d.push_back(static_cast<std::uint8_t>(number >> 8));
    d.push_back(static_cast<std::uint8_t>(number));
    d.push_back(static_cast<std::uint8_t>(state));
    d.push_back(1);  // software timestamping
    d.push_back(static_cast<std::uint8_t>(name.size()));
    d.insert(d.end(), name.begin(), name.end());
    if (d.size() % 2) d.push_back(0);  // TLVs are of even length
    return d;
}

FakePtp4l::FakePtp4l(const std::string& folder, FakePtp4lState state) : state_(std::move(state)) {
    path_ = folder + "/ptp4l";
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    bound_ = path_.size() < sizeof a.sun_path && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    elsewhereFd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    thread_ = std::thread([this] { Serve(); });
}

FakePtp4l::~FakePtp4l() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    if (elsewhereFd_ >= 0) ::close(elsewhereFd_);
    ::unlink(path_.c_str());
}

void FakePtp4l::Serve() {
    for (int i = 0; i < 1500 && !stop_; ++i) {  // at most 30 s
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        std::uint8_t buf[512];
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 54 || !state_.answer) continue;
        const auto id = static_cast<PtpManagementId>(buf[52] << 8 | buf[53]);
        const auto sequence = static_cast<std::uint16_t>(buf[30] << 8 | buf[31]);
        std::vector<std::vector<std::uint8_t>> answers;
        switch (id) {
        case PtpManagementId::TimeStatusNp:
            answers.push_back(FakeTimeStatusData(state_.gmPresent, state_.offsetNs));
            break;
        case PtpManagementId::ParentDataSet: answers.push_back(FakeParentData()); break;
        case PtpManagementId::DefaultDataSet:
            answers.push_back(FakeDefaultData(state_.domain.value_or(buf[4]),
                                              static_cast<std::uint16_t>(state_.ports.size())));
            break;
        case PtpManagementId::TimePropertiesDataSet:
            answers.push_back(FakeTimePropertiesData(state_.utcOffset, state_.utcOffsetValid, state_.ptpTimescale));
            break;
        case PtpManagementId::GrandmasterSettingsNp:
            if (state_.ownUtcOffset) answers.push_back(FakeGrandmasterSettingsData(*state_.ownUtcOffset));
            break;
        case PtpManagementId::PortPropertiesNp:
            // Each port answers for itself.
            for (std::size_t k = 0; k < state_.ports.size(); ++k)
                answers.push_back(FakePortPropertiesData(static_cast<std::uint16_t>(k + 1), state_.ports[k].state,
                                                         state_.ports[k].interfaceName));
            break;
        }
        for (const auto& data : answers) {
            const auto reply = FakeResponse(id, sequence, data);
            ::sendto(state_.answerFromElsewhere ? elsewhereFd_ : fd_, reply.data(), reply.size(), 0,
                     reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }
}

}  // namespace kestrum::st2110::test
