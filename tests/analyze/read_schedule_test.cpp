// Where the ST 2110-21 receiver reads a picture from, on 720p50 narrow
// captures (TRS 26.67 us, TRO 746.67 us): from the picture's time + TRO when
// the SDP names a PTP reference clock and the capture clock agrees with the
// sender's within a second, else from the picture's first packet; and what
// each makes of a sender that is late by the same 100 us at every picture.
#include <string>

#include "analyze_fixture.h"

namespace kestrum::analyze_test {
namespace {

constexpr const char* kPtp = "ptp=IEEE1588-2008:00-11-22-FF-FE-33-44-55:0";
constexpr const char* kEpoch = "receiver reads from: each picture's time + TRO (epoch)";
constexpr const char* kFarEnd = "receiver reads from: each picture's first packet (far-end)";

class ReadScheduleTest : public AnalyzeFixture {};

TEST_F(ReadScheduleTest, EpochWhenTheClocksAgreeFarEndOtherwise) {
    struct Case {
        const char* name;
        const char* refClock;
        std::int64_t pathDelayNs;
        std::int64_t leadNs;
        std::vector<std::string> options;
        int exit;
        const char* reads;
        const char* says;  // in the summary
    };
    const Case cases[] = {
        // Next to the sender, each packet 5 us ahead of its read: on time.
        {"on time", kPtp, 0, 5000, {}, 0, kEpoch, "ST 2110-21: narrow (SDP declares narrow)"},
        // Every packet 100 us after its read: the epoch's receiver
        // underruns from the first packet on, by 100 us.
        {"uniformly late", kPtp, 100000, 0, {}, 1, kEpoch, "came 100.0 us after the receiver's read (narrow, reads from "
                                                           "the picture's time + TRO)"},
        // The far end's receiver, asked for, cannot tell that from a path's delay.
        {"uniformly late, far end asked for", kPtp, 100000, 0, {"--receiver", "far-end"}, 0, kFarEnd, "since as asked"},
        // No PTP reference clock in the SDP: the far end's model.
        {"no reference clock", "", 100000, 0, {}, 0, kFarEnd, "the SDP names neither a PTP reference clock"},
        // The sender's own clock (localmac), captured on its host: its epoch.
        {"sender's own clock", "localmac=02-00-00-00-00-01", 100000, 0, {}, 1, kEpoch, "came 100.0 us after"},
        // A capture clock 37 s off the sender's timescale (no UTC offset
        // applied): the far end's model, and why (37 s less TRO and lead).
        {"capture clock off", kPtp, 0, 5000, {"--tai-offset", "0"}, 0, kFarEnd,
         "the first picture came -36999 ms from its time: the capture clock is not on the sender's timescale"},
        // Asked for, the epoch's receiver reads there whatever the clocks say.
        {"epoch asked for", "", 100000, 0, {"--receiver", "epoch"}, 1, kEpoch, "vrx-underrun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureShape shape;
        shape.height = 720;
        shape.pictures = 20;
        shape.audio = shape.keepAlives = false;
        shape.refClock = c.refClock;
        shape.pathDelayNs = c.pathDelayNs;
        shape.leadNs = c.leadNs;
        const CaptureFiles files = MakeCapture(shape, Folder(), "schedule");
        std::string out;
        EXPECT_EQ(Analyze(files, out, c.options), c.exit) << out;
        EXPECT_NE(out.find(c.reads), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST_F(ReadScheduleTest, ReportsSayWhichReceiverRead) {
    CaptureShape shape;
    shape.height = 720;
    shape.pictures = 10;
    shape.audio = shape.keepAlives = false;
    shape.refClock = kPtp;
    shape.pathDelayNs = 100000;
    const CaptureFiles files = MakeCapture(shape, Folder(), "schedule");
    std::string json;
    EXPECT_EQ(Analyze(files, json, {"--json", "--report", Folder() + "/report.html"}), 1) << json;
    EXPECT_NE(json.find("\"receiverReadsFrom\":\"epoch\""), std::string::npos) << json;
    // The latest packet after its read, per type (100 us, to the
    // nanosecond the capture's times are rounded to).
    EXPECT_NE(json.find("\"lateMaxUs\":100"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"lateMaxUs\":1000"), std::string::npos) << json;
    std::string unusable;
    EXPECT_EQ(AnalyzeArguments({"--receiver", "sometimes", files.pcap, files.sdp[0]}, unusable), 2);
    EXPECT_NE(unusable.find("--receiver takes epoch, far-end or auto"), std::string::npos) << unusable;
}

}  // namespace
}  // namespace kestrum::analyze_test
