// Input the analyser cannot use ends with exit status 2 and one line saying
// why, never a crash or a hang.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analyze_fixture.h"

namespace kestrum::analyze_test {
namespace {

class DamagedInputTest : public AnalyzeFixture {
protected:
    CaptureFiles Small() {
        CaptureShape shape;
        shape.pictures = 20;
        shape.keepAlives = false;
        return MakeCapture(shape, Folder(), "small");
    }
};

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST_F(DamagedInputTest, EachCaseGivesStatusTwoAndOneLine) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& folder, CaptureFiles& files);
        const char* says;
    };
    const Case cases[] = {
        {"wrong link type",
         [](const std::string& folder, CaptureFiles& f) {
             f.pcap = folder + "/wifi.pcap";
             WritePcap(f.pcap, {{1, std::vector<std::uint8_t>(64, 0)}}, 105);  // IEEE 802.11
         },
         "link type"},
        {"foreign streams",
         [](const std::string& folder, CaptureFiles& f) {
             f.pcap = folder + "/foreign.pcap";
             WritePcap(f.pcap, {{1, UdpFrame(0xEF090909, 6000, std::vector<std::uint8_t>(40, 0x80))}});
         },
         "no packet of the described streams"},
        {"SDP that does not parse",
         [](const std::string&, CaptureFiles& f) { Write(f.sdp[0], "this is not\na session description\n"); },
         "SDP does not parse"},
        {"DUP group naming a path the SDP lacks",
         [](const std::string&, CaptureFiles& f) {
             Write(f.sdp[0], "v=0\na=group:DUP primary secondary\nm=video 5004 RTP/AVP 96\nc=IN IP4 239.1.1.1\n"
                             "a=rtpmap:96 raw/90000\na=fmtp:96 width=64; height=16; exactframerate=50; depth=8\n"
                             "a=mid:primary\n");
         },
         "names secondary, which no media section has"},
        {"huge capture",
         [](const std::string& folder, CaptureFiles& f) {
             // A record that claims two gigabytes.
             f.pcap = folder + "/huge.pcap";
             WritePcap(f.pcap, {});
             std::ofstream out(f.pcap, std::ios::binary | std::ios::app);
             const char record[16] = {1, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0x7F, -1, -1, -1, 0x7F};
             out.write(record, sizeof record);
         },
         "unusable input"},
        {"not a capture at all",
         [](const std::string& folder, CaptureFiles& f) {
             f.pcap = folder + "/text.pcap";
             Write(f.pcap, "hello, this is text\n");
         },
         "unusable input"},
        {"missing capture",
         [](const std::string& folder, CaptureFiles& f) { f.pcap = folder + "/nothing-here.pcap"; },
         "unusable input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFiles files = Small();
        c.damage(Folder(), files);
        std::string out;
        EXPECT_EQ(Analyze(files, out), 2) << out;
        EXPECT_EQ(Lines(out), 1u) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST_F(DamagedInputTest, CommandLineMistakesGiveStatusTwo) {
    std::string out;
    EXPECT_EQ(AnalyzeArguments({"--json"}, out), 2);
    EXPECT_EQ(AnalyzeArguments({"capture.pcap"}, out), 2);
    EXPECT_NE(out.find("no SDP file"), std::string::npos) << out;
    EXPECT_EQ(AnalyzeArguments({"--tai-offset", "x", "c.pcap", "v.sdp"}, out), 2);
    EXPECT_EQ(AnalyzeArguments({"--bogus", "c.pcap", "v.sdp"}, out), 2);
}

}  // namespace
}  // namespace kestrum::analyze_test
