// The ST 2110 library and the far-end analyser, end to end: the library
// plays the program's own signals on 127.0.0.1, libpcap captures its three
// streams on "lo" into a pcap file, and the analyser's core reads that file
// with the SDP files the library wrote, as kestrum-analyze would. The
// analyser must find the content clean (wipe, tone, keep-alives as far as the
// run reaches one), the sequence clean, and the realistic format's video
// within Type W (Cinst against CMAX, the virtual receiver buffer) as the SDP
// declares. A busy machine is told from a faulty sender: frames the output
// itself counted as skipped, black or late, and packets the capture lost,
// excuse the faults they cause; pacing must hold for most pictures, so a
// sender that bursts whole frames fails. With an ST 2022-7 second path (to
// 127.0.0.2) the SDP files describe both paths and each is judged on its own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/timex.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "analyze/input/packet_source.h"
#include "analyze/input/sdp_reader.h"
#include "analyze/report/text_report.h"
#include "analyze/session.h"
#include "loopback_pcap.h"
#include "outputs/st2110/time/timescale.h"
#include "program_signal_feeder.h"
#include "st2110_test_support.h"
#include "support/temp_directory.h"

namespace kestrum::st2110::test {
namespace {

using analyze::FaultKind;

// A socket bound to a destination port, so the kernel has somewhere to put
// the datagrams (the capture sees them before it) and sends no ICMP back.
class PortSink {
public:
    PortSink(std::uint16_t port, std::uint32_t host) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(host);
        if (fd_ >= 0) bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~PortSink() {
        if (fd_ >= 0) close(fd_);
    }
    PortSink(const PortSink&) = delete;
    PortSink& operator=(const PortSink&) = delete;

private:
    int fd_;
};

constexpr std::int64_t kCaptureStartNs = 10'000'000;

enum class Judged { kContent, kContentAndPacing };

// Faults a busy machine explains (frames the output skipped, black or late;
// packets the capture lost), each kind named: the switch names every kind,
// so a new one is judged here before it can be excused. A picture out of
// order or repeated is excused only when the output or the capture lost
// something: frame periods the send thread skipped make the wipe jump, and a
// jump can read as either.
bool NeverExcused(FaultKind kind, bool anythingLost) {
    switch (kind) {
    case FaultKind::kPictureOutOfOrder:
    case FaultKind::kPictureRepeated: return !anythingLost;
    case FaultKind::kLostPacket:
    case FaultKind::kBurstAboveCmax:
    case FaultKind::kReceiverOverflow:
    case FaultKind::kReceiverUnderrun:
    case FaultKind::kCadenceBreak:
    case FaultKind::kPictureIncomplete:
    case FaultKind::kPictureSkipped:
    case FaultKind::kWrongLevels:
    case FaultKind::kAudioGap:
    case FaultKind::kToneBreak:
    case FaultKind::kAvMisaligned:
    case FaultKind::kKeepAliveMissing:
    case FaultKind::kKeepAliveNumber: return false;
    case FaultKind::kDuplicatePacket:
    case FaultKind::kReorderedPacket:
    case FaultKind::kPacketTooLarge:
    case FaultKind::kOffEpoch:
    case FaultKind::kChannelsDiffer:
    case FaultKind::kKeepAliveInvalid:
    case FaultKind::kBadPayload:
    case FaultKind::kStreamMissing:
    case FaultKind::kFileIncomplete:  // a file's, never a capture's
    case FaultKind::kWrongPayloadType:
    case FaultKind::kSdpMismatch:
    case FaultKind::kNothingJudged: return true;
    }
    return true;
}

bool IsPacing(FaultKind kind) {
    return kind == FaultKind::kBurstAboveCmax || kind == FaultKind::kReceiverOverflow ||
           kind == FaultKind::kReceiverUnderrun;
}

// TAI - UTC as the sender on the local clock takes it: the kernel's where a
// daemon set it, else the system's leap-second table's.
std::int64_t TaiOffsetS() {
    timex tx{};
    if (adjtimex(&tx) >= 0 && tx.tai != 0) return tx.tai;
    return SystemLeapSecondsOffset(std::time(nullptr)).value_or(kLinuxptpDefaultUtcOffsetS);
}

struct Analysis {
    std::string error;  // empty when the capture could be read
    std::unique_ptr<analyze::Session> session;
    std::string report;
};

// The analyser's core on the capture, as kestrum-analyze runs it.
Analysis Analyse(const std::string& pcapPath, const std::vector<std::string>& sdpFiles) {
    Analysis analysis;
    std::vector<analyze::StreamDescription> streams;
    for (const std::string& path : sdpFiles) {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::vector<analyze::StreamDescription> paths;
        std::string why;
        if (analyze::ReadSdpPaths(text.str(), paths, why) != 0) {
            analysis.error = path + ": " + why;
            return analysis;
        }
        for (analyze::StreamDescription& description : paths) {
            description.name = path.substr(path.find_last_of('/') + 1) +
                               (description.mid.empty() ? "" : " (" + description.mid + ")");
            streams.push_back(description);
        }
    }
    analyze::PacketSource source;
    if (source.OpenFile(pcapPath, analysis.error) != 0) return analysis;
    analysis.session = std::make_unique<analyze::Session>(streams, TaiOffsetS() * 1'000'000'000);
    analyze::Datagram datagram;
    std::string why;
    for (;;) {
        const analyze::ReadResult result = source.Next(datagram, why);
        if (result == analyze::ReadResult::kEnd || result == analyze::ReadResult::kError) break;
        if (result == analyze::ReadResult::kDatagram) analysis.session->Datagram(datagram);
    }
    analysis.session->Totals().fragments = source.Fragments();
    analysis.session->Finish();
    analysis.report = analyze::TextReport(*analysis.session, pcapPath);
    return analysis;
}

// Whether a keep-alive picture lies strictly between the two positions.
bool KeepAliveWithin(std::uint64_t first, std::uint64_t last, bool interlaced) {
    const std::uint64_t every = interlaced ? 500 : 1000;  // frames
    return (first + 1 + every - 1) / every * every < last;
}

std::uint64_t Excuses(const Statistics& before, const Statistics& after) {
    return (after.framesSkipped - before.framesSkipped) + (after.framesMissing - before.framesMissing) +
           (after.lateCommits - before.lateCommits) + (after.abandonedFrames - before.abandonedFrames);
}

class St2110LoopbackAnalyserTest : public ::testing::Test {
protected:
    void TearDown() override { SetConfigurationText(std::nullopt); }
    TempDirectory folder_;
};

TEST_F(St2110LoopbackAnalyserTest, AnalyserFindsTheCaptureCleanAndWithinTypeW) {
    const struct {
        const char* format;
        bool interlaced;
        Judged judged;
        double seconds;    // at least; the tiny run goes on to its next keep-alive
        bool toKeepAlive;
        bool secondPath;   // ST 2022-7: every stream to 127.0.0.2 too, judged path by path
    } cases[] = {
        // 8 packets a frame: every bucket holds a whole frame, so pacing
        // cannot be told from a burst, and a made-up raster has no standard
        // RACTIVE; content, sequence and the keep-alive cadence are judged.
        {"1080p60,size=64x8,pixels=8", false, Judged::kContent, 2, true, false},
        {"1080p60,size=64x8,pixels=8", false, Judged::kContent, 1, false, true},
        // 288 packets a field at 50 fields a second. The send thread gets a
        // real-time priority, as the README asks on a shared machine (where
        // the system refuses it, the output says so and plays on).
        {"625i50,pixels=8,realtime=10", true, Judged::kContentAndPacing, 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.secondPath ? " on two paths" : ""));
        const std::uint16_t ports[] = {FreeUdpPort(), FreeUdpPort(), FreeUdpPort()};
        constexpr std::uint32_t kSecondHost = 0x7F000002;  // 127.0.0.2
        const PortSink sinks[] = {PortSink(ports[0], INADDR_LOOPBACK), PortSink(ports[1], INADDR_LOOPBACK),
                                  PortSink(ports[2], INADDR_LOOPBACK), PortSink(ports[0], kSecondHost),
                                  PortSink(ports[1], kSecondHost), PortSink(ports[2], kSecondHost)};
        const std::string entry = std::string(c.format) + (c.secondPath ? ",second-address=127.0.0.2" : "") +
                                  ",clock=local,segmentation=off,address=127.0.0.1,video-port=" +
                                  std::to_string(ports[0]) + ",audio-port=" + std::to_string(ports[1]) +
                                  ",anc-port=" + std::to_string(ports[2]) + ",sdp=" + folder_.Path() +
                                  ":LoopbackAnalyser";
        OpenedSt2110 opened = OpenWith(entry);
        ASSERT_EQ(opened.openResult, S_OK);
        const std::vector<std::string> sdp = opened.control.SdpFiles();
        ASSERT_EQ(sdp.size(), 3u);
        ProgramSignalFeeder feeder(opened, 4);
        // The capture starts once frames are played: black before the first
        // one is the start-up gap, not content.
        const auto startBy = std::chrono::steady_clock::now() + std::chrono::seconds(10 * KESTRUM_TEST_SLOWDOWN);
        while (opened.control.Stats().framesPlayed < 3 && std::chrono::steady_clock::now() < startBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(opened.control.Stats().framesPlayed, 3u) << "the output plays no frame";

        const std::string pcapPath =
            folder_.Path() + "/" + std::string(c.format).substr(0, 6) + (c.secondPath ? "-2022-7" : "") + ".pcap";
        LoopbackPcap capture;
        bool permitted = true;
        const std::string filter = "udp and (dst host 127.0.0.1 or dst host 127.0.0.2) and (dst port " +
                                   std::to_string(ports[0]) +
                                   " or dst port " + std::to_string(ports[1]) + " or dst port " +
                                   std::to_string(ports[2]) + ")";
        const std::string failed = capture.Start(filter, pcapPath, permitted);
        if (!permitted) GTEST_SKIP() << "capture on lo is not permitted here: " << failed;
        ASSERT_EQ(failed, "");
        const Statistics before = opened.control.Stats();
        const std::uint64_t firstPosition = opened.control.Position();
        const auto started = std::chrono::steady_clock::now();
        const auto longest = started + std::chrono::seconds(25);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto now = std::chrono::steady_clock::now();
            if (now >= longest) break;
            if (now - started < std::chrono::duration<double>(c.seconds)) continue;
            // Ten frames past a keep-alive picture, so its packet is in.
            const std::uint64_t position = opened.control.Position();
            if (!c.toKeepAlive || KeepAliveWithin(firstPosition, position >= 10 ? position - 10 : 0, c.interlaced))
                break;
        }
        const std::uint64_t lastPosition = opened.control.Position();
        const Statistics after = opened.control.Stats();
        capture.Stop();
        feeder.Stop();
        opened = {};

        const Analysis analysis = Analyse(pcapPath, sdp);
        ASSERT_EQ(analysis.error, "");
        const std::uint64_t excuses = Excuses(before, after);
        const std::uint64_t dropped = capture.Dropped();
        std::ostringstream figures;
        figures << capture.Captured() << " packets captured, " << dropped << " lost by the capture; the output: "
                << (after.framesSkipped - before.framesSkipped) << " skipped, "
                << (after.framesMissing - before.framesMissing) << " black, "
                << (after.lateCommits - before.lateCommits) << " committed late, "
                << (after.lateStarts - before.lateStarts) << " started late, "
                << (after.pacingOverruns - before.pacingOverruns) << " over CMAX by its own count\n"
                << analysis.report;
        const std::string said = figures.str();

        // Each file's paths in turn: video, audio, ancillary data.
        const auto results = analysis.session->Results();
        const std::size_t paths = c.secondPath ? 2 : 1;
        ASSERT_EQ(results.size(), 3 * paths) << said;
        std::uint64_t excusable = 0;
        std::uint64_t unexcusedCount = 0;
        std::string unexcused;  // the first
        for (const analyze::StreamResult* result : results) {
            SCOPED_TRACE(result->description.name);
            for (const analyze::Fault& fault : result->faults) {
                if (IsPacing(fault.kind)) continue;
                // Ancillary data goes only with a keep-alive picture.
                if (fault.kind == FaultKind::kStreamMissing && result->description.essence == analyze::Essence::kAncillary &&
                    !KeepAliveWithin(firstPosition, lastPosition, c.interlaced))
                    continue;
                // libpcap drops what it held before its filter was set.
                if (fault.arrivalNs - result->startTaiNs < kCaptureStartNs) continue;
                if (NeverExcused(fault.kind, excuses + dropped > 0)) {
                    if (unexcused.empty())
                        unexcused = result->description.name + ": " + analyze::FaultName(fault.kind) + ": " + fault.detail;
                    ++unexcusedCount;
                } else {
                    ++excusable;
                }
            }
        }
        EXPECT_EQ(unexcusedCount, 0u) << "faults no busy machine explains, the first: " << unexcused << "\n" << said;
        // Each excused frame breaks the wipe, the tone, the cadence and the
        // keep-alive count at most, on every path; each lost packet a picture
        // and the sequence of its path.
        EXPECT_LE(excusable, 4 * paths * excuses + 4 * dropped) << said;

        const analyze::StreamResult& video = *results[0];
        const analyze::StreamResult& anc = *results[2 * paths];
        for (std::size_t p = 0; p < paths; ++p) {
            EXPECT_GT(results[p]->pictures, 0u) << said;
            EXPECT_GT(results[paths + p]->packets, 0u) << said;
            EXPECT_EQ(results[p]->description.essence, analyze::Essence::kVideo) << said;
            EXPECT_EQ(results[paths + p]->description.essence, analyze::Essence::kAudio) << said;
        }
        if (c.secondPath) {
            EXPECT_NE(results[0]->description.name.find("(primary)"), std::string::npos) << said;
            EXPECT_EQ(results[1]->description.destination, kSecondHost) << said;
            EXPECT_NE(results[1]->description.name.find("(secondary)"), std::string::npos) << said;
        }
        if (KeepAliveWithin(firstPosition, lastPosition >= 10 ? lastPosition - 10 : 0, c.interlaced)) {
            EXPECT_GE(anc.keepAlives, 1u) << said;
        } else {
            EXPECT_FALSE(c.toKeepAlive) << "the run ended before its keep-alive: " << said;
        }
        if (c.judged != Judged::kContentAndPacing) continue;

        // Pacing: the SDP declares Type W and the analyser judges each
        // picture by it: Cinst against CMAX and the virtual receiver buffer
        // against VRX_FULL, its reads from the picture's time (the capture
        // is on the sender's clock).
        ASSERT_TRUE(video.description.typeDeclared) << said;
        ASSERT_EQ(video.description.declaredType, analyze::SenderType::kWide) << said;
        ASSERT_TRUE(video.modelsRun) << said;
        const double pictureNs = 1e9 * video.description.rateDenominator /
                                 (video.description.rateNumerator * (c.interlaced ? 2.0 : 1.0));
        std::set<std::int64_t> faulty;
        for (const analyze::Fault& fault : video.faults)
            if (IsPacing(fault.kind))
                faulty.insert(static_cast<std::int64_t>(static_cast<double>(fault.arrivalNs) / pictureNs));
        const analyze::TypeCheck& wide = video.types[static_cast<int>(analyze::SenderType::kWide)];
        std::ostringstream pacing;
        pacing << faulty.size() << " of " << video.pictures << " pictures outside Type W; Cinst max " << wide.cinstMax
               << " (CMAX " << wide.limits.cmax << "), VRX max " << wide.vrxMax << " (VRX_FULL "
               << wide.limits.vrxFull << "), first packets up to " << wide.firstLateMaxS * 1e6
               << " us after the earliest (at most " << wide.limits.firstLateS * 1e6 << " us)\n";
        // A busy machine makes the sender miss the type now and then, and it
        // says so by its own measure, which counts a packet as sent when its
        // send returned: no earlier than the capture sees it leave. So the
        // analyser finds no more pictures outside the type than the sender
        // counted, but for the pictures at the capture's two ends.
        const std::uint64_t outsideBySender = after.picturesOutsideType - before.picturesOutsideType;
        pacing << "the sender's own measure: " << outsideBySender << " of "
               << (after.picturesWithinType - before.picturesWithinType + outsideBySender) << " outside\n";
        std::printf("%s: %s", c.format, pacing.str().c_str());
        EXPECT_LE(faulty.size(), outsideBySender + 2 + video.pictures / 20) << pacing.str() << said;
    }
}

}  // namespace
}  // namespace kestrum::st2110::test
