// The verdict and the totals of the reports from results made by hand: the
// counts add up however many faults there are, and a stream with nothing
// judged, or nothing that could be, is never CLEAN.
#include <gtest/gtest.h>

#include <string>

#include "analyze/report/text_report.h"
#include "analyze/report/verdict.h"
#include "analyze/session.h"

namespace kestrum::analyze {
namespace {

StreamResult NetworkVideo() {
    StreamResult r;
    r.description.essence = Essence::kVideo;
    r.description.name = "video.sdp";
    r.description.port = 5004;
    r.packets = 100;
    r.pictures = 10;
    r.pictureCoverage.judged = 10;
    return r;
}

TEST(VerdictTest, TotalsAddUpBeyondTheFaultsKept) {
    StreamResult r = NetworkVideo();
    for (int i = 0; i < 9000; ++i) r.AddFault(FaultKind::kLostPacket, i, "1 packet(s) missing");
    for (int i = 0; i < 1600; ++i) r.AddFault(FaultKind::kDuplicatePacket, i, "sequence");
    EXPECT_EQ(r.faults.size(), 10000u);
    EXPECT_EQ(r.faultsLeftOut, 600u);
    Session session({}, 0);
    session.AddResult(std::move(r));
    const Verdict verdict = JudgeSession(session);
    EXPECT_EQ(verdict.status, 1);
    EXPECT_EQ(verdict.line, "VERDICT: FAULTS: 10600 found (9000 lost-packet, 1600 duplicate-packet)");
    const std::string text = TextReport(session, "capture.pcap");
    EXPECT_NE(text.find("faults: 10600 (9000 lost-packet, 1600 duplicate-packet)"), std::string::npos) << text;
    EXPECT_NE(text.find("... 10580 more (600 of them counted, not kept)"), std::string::npos) << text;
    const std::string json = JsonReport(session, "capture.pcap");
    EXPECT_NE(json.find("\"faults\":10600,\"faultKinds\":{\"lost-packet\":9000,\"duplicate-packet\":1600}"),
              std::string::npos);
}

TEST(VerdictTest, NothingJudgedIsNeverClean) {
    struct Case {
        const char* name;
        void (*make)(StreamResult&);
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"judged", [](StreamResult&) {}, 0, "VERDICT: CLEAN: 10 pictures judged, every one Kestrum's signal; every packet"},
        // Packets, and no picture of them judged: a fault, with the reason.
        {"nothing judged",
         [](StreamResult& r) { r.pictureCoverage.judged = 0; }, 1,
         "VERDICT: FAULTS: 1 found (1 nothing-judged)"},
        // Content that could not be judged (a capture of headers only).
        {"not judgeable",
         [](StreamResult& r) {
             r.pictureCoverage.judged = 0;
             r.notJudged = "the capture holds the headers only";
         },
         2, "VERDICT: NOT JUDGED: video.sdp: the capture holds the headers only"},
        // A capture of the headers only: what it can show passed.
        {"headers only",
         [](StreamResult& r) {
             r.pictureCoverage.judged = 0;
             r.headerOnlyPackets = 100;
             r.notJudged = "100 packets hold their headers only (a snapshot length)";
         },
         2, "VERDICT: NOT JUDGED: the network and timing checks passed"},
        // Keep-alives alone, none due in a short capture: nothing judged.
        {"nothing due",
         [](StreamResult& r) {
             r = StreamResult{};
             r.description.essence = Essence::kAncillary;
             r.description.port = 5004;
             r.keepAliveNote = "none due";
         },
         2, "VERDICT: NOT JUDGED: nothing of the signal was due in the capture (keep-alives: none due)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamResult r = NetworkVideo();
        c.make(r);
        Session session({}, 0);
        session.AddResult(std::move(r));
        const Verdict verdict = JudgeSession(session);
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.line.find(c.says), 0u) << verdict.line;
    }
}

}  // namespace
}  // namespace kestrum::analyze
