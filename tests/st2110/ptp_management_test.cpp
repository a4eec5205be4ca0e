#include "outputs/st2110/time/ptp_management.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "fake_ptp4l.h"
#include "outputs/st2110/time/ptp_client.h"
#include "outputs/st2110/time/ptp_lock.h"
#include "support/temp_directory.h"

namespace kestrum::st2110 {
namespace {

using test::FakePtp4l;
using test::FakePtp4lState;
const ClockIdentity kGm = test::kFakeGrandmaster;
const ClockIdentity kLocal = test::kFakeLocalClock;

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

TEST(PtpManagement, ParsesTheFourDataSets) {
    PtpResponse r;
    ASSERT_TRUE(ParsePtpResponse(test::FakeResponse(PtpManagementId::TimeStatusNp, 9, test::FakeTimeStatusData(true, -1234)), r));
    EXPECT_EQ(r.id, PtpManagementId::TimeStatusNp);
    EXPECT_EQ(r.sequenceId, 9);
    TimeStatus ts;
    ASSERT_TRUE(ParseTimeStatus(r.data, ts));
    EXPECT_TRUE(ts.gmPresent);
    EXPECT_EQ(ts.masterOffsetNs, -1234);
    EXPECT_EQ(ts.gmIdentity, kGm);

    ParentDataSet pds;
    ASSERT_TRUE(ParsePtpResponse(test::FakeResponse(PtpManagementId::ParentDataSet, 1, test::FakeParentData()), r));
    ASSERT_TRUE(ParseParentDataSet(r.data, pds));
    EXPECT_EQ(pds.grandmasterIdentity, kGm);
    DefaultDataSet dds;
    ASSERT_TRUE(ParsePtpResponse(test::FakeResponse(PtpManagementId::DefaultDataSet, 1, test::FakeDefaultData(127, 1)), r));
    ASSERT_TRUE(ParseDefaultDataSet(r.data, dds));
    EXPECT_EQ(dds.domain, 127);
    EXPECT_EQ(dds.clockIdentity, kLocal);
    TimeProperties tp;
    ASSERT_TRUE(ParsePtpResponse(test::FakeResponse(PtpManagementId::TimePropertiesDataSet, 1, test::FakeTimePropertiesData()), r));
    ASSERT_TRUE(ParseTimeProperties(r.data, tp));
    EXPECT_EQ(tp.currentUtcOffset, 37);
    EXPECT_TRUE(tp.utcOffsetValid);
    EXPECT_TRUE(tp.ptpTimescale);

    EXPECT_EQ(ClockIdentityText(kGm), "001122.fffe.334455");
    EXPECT_EQ(ClockIdentitySdpText(kGm), "00-11-22-FF-FE-33-44-55");
}

TEST(PtpManagement, RefusesMalformedMessagesTable) {
    const auto good = test::FakeResponse(PtpManagementId::TimeStatusNp, 1, test::FakeTimeStatusData(true, 0));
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

TEST(PtpManagement, ParsesPortPropertiesAndNamesStates) {
    PtpResponse r;
    ASSERT_TRUE(ParsePtpResponse(
        test::FakeResponse(PtpManagementId::PortPropertiesNp, 4,
                           test::FakePortPropertiesData(2, PtpPortState::Uncalibrated, "enp1s0f1")),
        r));
    PortProperties port;
    ASSERT_TRUE(ParsePortProperties(r.data, port));
    EXPECT_EQ(port.portNumber, 2);
    EXPECT_EQ(port.portState, static_cast<std::uint8_t>(PtpPortState::Uncalibrated));
    EXPECT_EQ(port.interfaceName, "enp1s0f1");
    // The interface's length byte must not run past the data.
    auto cut = test::FakePortPropertiesData(1, PtpPortState::Slave, "eth0");
    cut.resize(15);
    EXPECT_FALSE(ParsePortProperties(cut, port));
    EXPECT_EQ(PtpPortStateName(9), "SLAVE");
    EXPECT_EQ(PtpPortStateName(8), "UNCALIBRATED");
    EXPECT_EQ(PtpPortStateName(0), "state 0");
}

class PtpClientTest : public ::testing::Test {
protected:
    TempDirectory folder_;
};

TEST_F(PtpClientTest, ReadsGrandmasterDomainOffsetAndEveryPort) {
    FakePtp4lState state;
    state.ports = {{"eth0", PtpPortState::Slave}, {"eth1", PtpPortState::Passive}};
    FakePtp4l daemon(folder_.Path(), state);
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
    EXPECT_TRUE(status.ptpTimescale);
    EXPECT_TRUE(status.timeTraceable);
    EXPECT_EQ(status.ptp4lUtcOffset, std::optional<std::int16_t>(37));
    ASSERT_EQ(status.ports.size(), 2u);
    EXPECT_EQ(status.ports[0].interfaceName, "eth0");
    EXPECT_EQ(status.ports[1].portState, static_cast<std::uint8_t>(PtpPortState::Passive));
}

TEST_F(PtpClientTest, NoDaemonOrNoAnswerIsAnErrorLine) {
    PtpStatus status;
    std::string error;
    EXPECT_LT(QueryPtp(folder_.Path() + "/no-such-ptp4l", 0, 200, status, error), 0);
    EXPECT_NE(error.find("no ptp4l"), std::string::npos) << error;
    FakePtp4lState state;
    state.answer = false;
    FakePtp4l silent(folder_.Path(), state);
    error.clear();
    EXPECT_LT(QueryPtp(silent.path(), 0, 200, status, error), 0);
    EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
}

TEST_F(PtpClientTest, TakesOnlyAnswersFromTheDaemonItAsked) {
    // Every answer comes, but from another socket than ptp4l's: none is
    // taken. Without ptp4l's own offset (a daemon that does not know
    // linuxptp's message) the rest still reads.
    PtpStatus status;
    std::string error;
    {
        FakePtp4lState impostor;
        impostor.answerFromElsewhere = true;
        FakePtp4l elsewhere(folder_.Path(), impostor);
        EXPECT_LT(QueryPtp(elsewhere.path(), 0, 300, status, error), 0);
        EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
    }
    FakePtp4lState plain;
    plain.ownUtcOffset.reset();
    plain.ptpTimescale = false;
    plain.utcOffsetValid = false;
    FakePtp4l daemon(folder_.Path(), plain);
    ASSERT_EQ(QueryPtp(daemon.path(), 0, 1000, status, error), 0) << error;
    EXPECT_FALSE(status.ptp4lUtcOffset);
    EXPECT_FALSE(status.ptpTimescale);
    EXPECT_FALSE(status.utcOffsetValid);
}

TEST(PtpClient, SenderIsTheSocketAtThePathAsked) {
    const auto from = [](const std::string& path, std::size_t extra = 1) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.data(), std::min(path.size(), sizeof a.sun_path));
        return std::make_pair(a, std::min<std::size_t>(offsetof(sockaddr_un, sun_path) + path.size() + extra, sizeof a));
    };
    const struct {
        const char* what;
        std::pair<sockaddr_un, std::size_t> address;
        bool taken;
    } cases[] = {
        {"the daemon's path", from("/var/run/ptp4l"), true},
        {"without its NUL", from("/var/run/ptp4l", 0), true},
        {"another path", from("/tmp/ptp4l"), false},
        {"a longer one", from("/var/run/ptp4l2"), false},
        {"a shorter one", from("/var/run/ptp4"), false},
        {"an abstract address", from(std::string("\0var/run/ptp4l", 14)), false},
        {"no address (an unbound sender)", {sockaddr_un{AF_UNIX, {}}, offsetof(sockaddr_un, sun_path)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SentFromSocket(&c.address.first, c.address.second, "/var/run/ptp4l"), c.taken) << c.what;
    sockaddr_un other = from("/var/run/ptp4l").first;
    other.sun_family = AF_INET;
    EXPECT_FALSE(SentFromSocket(&other, sizeof other, "/var/run/ptp4l"));
    EXPECT_FALSE(SentFromSocket(nullptr, 0, "/var/run/ptp4l"));
}

TEST(PtpLock, OnlyALockedFollowerOnTheNamedInterfaceIsAClockTable) {
    const auto port = [](const char* name, PtpPortState state) {
        PortProperties p;
        p.interfaceName = name;
        p.portState = static_cast<std::uint8_t>(state);
        return p;
    };
    PtpStatus locked;
    locked.gmPresent = true;
    locked.grandmaster = kGm;
    locked.masterOffsetNs = -120;
    locked.ports = {port("eth0", PtpPortState::Slave), port("eth1", PtpPortState::Passive)};
    const struct {
        const char* what;
        PtpStatus status;
        PtpRequirement need;
        std::string says;  // empty: usable
    } cases[] = {
        {"locked, any port", locked, {"S", 0, ""}, ""},
        {"locked on the named port", locked, {"S", 0, "eth0"}, ""},
        {"named port is not the follower", locked, {"S", 0, "eth1"},
         "ptp4l on S is not locked to grandmaster 001122.fffe.334455: no port on eth1 in SLAVE state (its ports: "
         "eth0 SLAVE, eth1 PASSIVE)"},
        {"ptp4l does not run the interface", locked, {"S", 0, "eth2"}, "ptp4l on S runs no port on eth2"},
        {"another domain", locked, {"S", 4, ""}, "ptp4l on S runs domain 0, not 4"},
        {"no grandmaster",
         [&] {
             PtpStatus s = locked;
             s.gmPresent = false;
             s.ports = {port("eth0", PtpPortState::Listening)};
             return s;
         }(),
         {"S", 0, ""}, "no PTP grandmaster (ptp4l on S follows none; its ports: eth0 LISTENING)"},
        {"still calibrating",
         [&] {
             PtpStatus s = locked;
             s.ports = {port("eth0", PtpPortState::Uncalibrated)};
             return s;
         }(),
         {"S", 0, ""}, "no port in SLAVE state (its ports: eth0 UNCALIBRATED)"},
        {"far off the grandmaster",
         [&] {
             PtpStatus s = locked;
             s.masterOffsetNs = -1'000'001;
             return s;
         }(),
         {"S", 0, ""}, "is -1000001 ns off grandmaster 001122.fffe.334455 (more than 1 ms: not locked)"},
    };
    for (const auto& c : cases) {
        const std::string fault = PtpLockFault(c.status, c.need);
        if (c.says.empty())
            EXPECT_EQ(fault, "") << c.what;
        else
            EXPECT_NE(fault.find(c.says), std::string::npos) << c.what << ": " << fault;
    }
}

}  // namespace
}  // namespace kestrum::st2110
