#include "outputs/st2110/time/ptp_management.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "outputs/st2110/time/ptp_client.h"

namespace kestrum::st2110 {
namespace {

const ClockIdentity kGm = {0x00, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55};
const ClockIdentity kLocal = {0xAA, 0xBB, 0xCC, 0xFF, 0xFE, 0xDD, 0xEE, 0x01};

TEST(PtpManagement, HandLabelledGetOfTimeStatus) {
    const auto get = BuildPtpGet(PtpManagementId::TimeStatusNp, 5, 0x1234, kLocal);
    const std::vector<std::uint8_t> expected = {
        0x0D, 0x02, 0x00, 0x36,  // management message, PTP 2, 54 bytes
        0x05, 0x00, 0x00, 0x00,  // domain 5, reserved, flags
        0, 0, 0, 0, 0, 0, 0, 0,  // correction
        0, 0, 0, 0,              // reserved
        0xAA, 0xBB, 0xCC, 0xFF, 0xFE, 0xDD, 0xEE, 0x01, 0x00, 0x01,  // source port
        0x12, 0x34, 0x04, 0x7F,  // sequence id, control: management, interval
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // every target port
        0x00, 0x00, 0x00, 0x00,  // hops, action GET, reserved
        0x00, 0x01, 0x00, 0x02, 0xC0, 0x00};  // MANAGEMENT TLV, length 2, TIME_STATUS_NP
    EXPECT_EQ(get, expected);
}

// A response as ptp4l writes it: the request turned into a RESPONSE with data.
std::vector<std::uint8_t> Response(PtpManagementId id, std::uint16_t sequence, const std::vector<std::uint8_t>& data) {
    auto b = BuildPtpGet(id, 0, sequence, kGm);
    b[34 + 12] = 2;
    const std::size_t tlvLength = 2 + data.size();
    b[34 + 14 + 2] = static_cast<std::uint8_t>(tlvLength >> 8);
    b[34 + 14 + 3] = static_cast<std::uint8_t>(tlvLength);
    b.insert(b.end(), data.begin(), data.end());
    b[2] = static_cast<std::uint8_t>(b.size() >> 8);
    b[3] = static_cast<std::uint8_t>(b.size());
    return b;
}

std::vector<std::uint8_t> TimeStatusData(bool present, std::int64_t offset) {
    std::vector<std::uint8_t> d(50, 0);
    for (int i = 0; i < 8; ++i) d[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(offset) >> (56 - 8 * i));
    d[41] = present ? 1 : 0;
    std::copy(kGm.begin(), kGm.end(), d.begin() + 42);
    return d;
}
std::vector<std::uint8_t> ParentData() {
    std::vector<std::uint8_t> d(32, 0);
    std::copy(kGm.begin(), kGm.end(), d.begin() + 24);
    return d;
}
std::vector<std::uint8_t> DefaultData(std::uint8_t domain) {
    std::vector<std::uint8_t> d(20, 0);
    std::copy(kLocal.begin(), kLocal.end(), d.begin() + 10);
    d[18] = domain;
    return d;
}
std::vector<std::uint8_t> TimePropertiesData() {
    return {0x00, 37, 0x04 | 0x08, 0xA0};  // 37 s, offset valid, PTP timescale, GPS
}

TEST(PtpManagement, ParsesTheFourDataSets) {
    PtpResponse r;
    ASSERT_TRUE(ParsePtpResponse(Response(PtpManagementId::TimeStatusNp, 9, TimeStatusData(true, -1234)), r));
    EXPECT_EQ(r.id, PtpManagementId::TimeStatusNp);
    EXPECT_EQ(r.sequenceId, 9);
    TimeStatus ts;
    ASSERT_TRUE(ParseTimeStatus(r.data, ts));
    EXPECT_TRUE(ts.gmPresent);
    EXPECT_EQ(ts.masterOffsetNs, -1234);
    EXPECT_EQ(ts.gmIdentity, kGm);

    ParentDataSet pds;
    ASSERT_TRUE(ParsePtpResponse(Response(PtpManagementId::ParentDataSet, 1, ParentData()), r));
    ASSERT_TRUE(ParseParentDataSet(r.data, pds));
    EXPECT_EQ(pds.grandmasterIdentity, kGm);
    DefaultDataSet dds;
    ASSERT_TRUE(ParsePtpResponse(Response(PtpManagementId::DefaultDataSet, 1, DefaultData(127)), r));
    ASSERT_TRUE(ParseDefaultDataSet(r.data, dds));
    EXPECT_EQ(dds.domain, 127);
    EXPECT_EQ(dds.clockIdentity, kLocal);
    TimeProperties tp;
    ASSERT_TRUE(ParsePtpResponse(Response(PtpManagementId::TimePropertiesDataSet, 1, TimePropertiesData()), r));
    ASSERT_TRUE(ParseTimeProperties(r.data, tp));
    EXPECT_EQ(tp.currentUtcOffset, 37);
    EXPECT_TRUE(tp.utcOffsetValid);
    EXPECT_TRUE(tp.ptpTimescale);

    EXPECT_EQ(ClockIdentityText(kGm), "001122.fffe.334455");
    EXPECT_EQ(ClockIdentitySdpText(kGm), "00-11-22-FF-FE-33-44-55");
}

TEST(PtpManagement, RefusesMalformedMessagesTable) {
    const auto good = Response(PtpManagementId::TimeStatusNp, 1, TimeStatusData(true, 0));
    struct Case {
        const char* what;
        std::size_t at;   // byte to change (or the length to cut to when set is -1)
        int set;
    } cases[] = {{"cut in the header", 20, -1},  {"cut in the TLV", 60, -1},  {"not management", 0, 0x00},
                 {"PTP version 1", 1, 0x01},     {"a GET, not a response", 46, 0},
                 {"an error status TLV", 49, 0x02}, {"length past the end", 2, 0x7F}};
    for (const auto& c : cases) {
        auto bytes = good;
        if (c.set < 0) bytes.resize(c.at);
        else bytes[c.at] = static_cast<std::uint8_t>(c.set);
        PtpResponse r;
        EXPECT_FALSE(ParsePtpResponse(bytes, r)) << c.what;
    }
    TimeStatus ts;
    EXPECT_FALSE(ParseTimeStatus(std::vector<std::uint8_t>(49), ts));
    ParentDataSet pds;
    EXPECT_FALSE(ParseParentDataSet(std::vector<std::uint8_t>(31), pds));
}

// A stand-in for ptp4l on a socket of the test's own: answers each GET it
// gets with the data set `gmPresent` describes, or stays silent.
class FakePtp4l {
public:
    FakePtp4l(bool answer, bool gmPresent) : answer_(answer), gmPresent_(gmPresent) {
        path_ = "/tmp/kestrum-fake-ptp4l-" + std::to_string(::getpid());
        ::unlink(path_.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakePtp4l() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    bool bound() const { return bound_; }

private:
    void Serve() {
        for (int i = 0; i < 100 && !stop_; ++i) {  // at most 2 s
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::uint8_t buf[512];
            sockaddr_un from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 54 || !answer_) continue;
            const auto id = static_cast<PtpManagementId>(buf[52] << 8 | buf[53]);
            const auto sequence = static_cast<std::uint16_t>(buf[30] << 8 | buf[31]);
            std::vector<std::uint8_t> data;
            switch (id) {
            case PtpManagementId::TimeStatusNp: data = TimeStatusData(gmPresent_, 85); break;
            case PtpManagementId::ParentDataSet: data = ParentData(); break;
            case PtpManagementId::DefaultDataSet: data = DefaultData(buf[4]); break;
            case PtpManagementId::TimePropertiesDataSet: data = TimePropertiesData(); break;
            }
            const auto reply = Response(id, sequence, data);
            ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }

    bool answer_, gmPresent_;
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(PtpClient, ReadsGrandmasterDomainAndUtcOffset) {
    FakePtp4l daemon(true, true);
    ASSERT_TRUE(daemon.bound());
    PtpStatus status;
    std::string error;
    ASSERT_EQ(QueryPtp(daemon.path(), 3, 1000, status, error), 0) << error;
    EXPECT_TRUE(status.gmPresent);
    EXPECT_EQ(status.grandmaster, kGm);
    EXPECT_EQ(status.localClock, kLocal);
    EXPECT_EQ(status.domain, 3);
    EXPECT_EQ(status.masterOffsetNs, 85);
    EXPECT_EQ(status.currentUtcOffset, 37);
    EXPECT_TRUE(status.utcOffsetValid);
}

TEST(PtpClient, NoDaemonOrNoAnswerIsAnErrorLine) {
    PtpStatus status;
    std::string error;
    EXPECT_LT(QueryPtp("/tmp/kestrum-no-such-ptp4l", 0, 200, status, error), 0);
    EXPECT_NE(error.find("no ptp4l"), std::string::npos) << error;
    FakePtp4l silent(false, false);
    error.clear();
    EXPECT_LT(QueryPtp(silent.path(), 0, 200, status, error), 0);
    EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
}

}  // namespace
}  // namespace kestrum::st2110
