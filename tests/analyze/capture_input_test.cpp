// Captures as engineers make them, and input that must be refused before it
// costs anything: offload datagrams, a snapshot length, a cut end, two SDP
// files for one destination, empty and special files, SDPs that ask for too
// much or carry control characters, and the program's own options.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analyze/input/offload_segments.h"
#include "analyze_fixture.h"

namespace kestrum::analyze_test {
namespace {

// The sum is 42, so a frame's RTP header starts there and its marker and payload type byte is at
// 43. A VLAN tag or IPv4 options would move both; UdpFrame writes neither.
constexpr std::size_t kUdpPayloadAt = 14 + 20 + 8;  // Ethernet, IPv4, UDP as the capture maker writes them

// Reads back what WritePcap wrote, so that a test can drop, join or shorten frames and write them
// again. It expects such a file: whole, little-endian, with nanosecond fractions. The magic number
// is not looked at, so microsecond times would come out wrong.
std::vector<TimedFrame> ReadPcapFrames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const auto le32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 3]} << 24;
    };
    std::vector<TimedFrame> frames;
    // The file header takes 24 bytes and each record header 16: seconds, nanoseconds, bytes kept,
    // bytes the frame had. The step uses the bytes kept, at offset 8, since those are what follows
    // in the file.
    for (std::size_t at = 24; at + 16 <= bytes.size();) {
        const std::uint32_t length = le32(at + 8);
        TimedFrame frame;
        frame.utcNs = std::int64_t{le32(at)} * 1000000000 + le32(at + 4);
        frame.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 16),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 16 + length));
        frames.push_back(std::move(frame));
        at += 16 + length;
    }
    return frames;
}

std::uint32_t Destination(const TimedFrame& f) {
    return std::uint32_t{f.bytes[30]} << 24 | std::uint32_t{f.bytes[31]} << 16 | std::uint32_t{f.bytes[32]} << 8 |
           f.bytes[33];
}

// Each record cut to `snapshot` bytes, keeping the length it had.
void WriteSnapshotPcap(const std::string& path, const std::vector<TimedFrame>& frames, std::uint32_t snapshot) {
    std::ofstream out(path, std::ios::binary);
    const auto le32 = [&out](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out.write(b, 4);
    };
    for (const std::uint32_t v : {0xA1B23C4Du, 0x00040002u, 0u, 0u, snapshot, 1u}) le32(v);
    for (const TimedFrame& f : frames) {
        // A frame shorter than the snapshot length is kept whole. With 128, a frame of 1000 bytes
        // gets the lengths 128 and 1000; that difference tells a cut record from a short frame.
        const auto kept = static_cast<std::uint32_t>(f.bytes.size() < snapshot ? f.bytes.size() : snapshot);
        le32(static_cast<std::uint32_t>(f.utcNs / 1000000000));
        le32(static_cast<std::uint32_t>(f.utcNs % 1000000000));
        le32(kept);
        le32(static_cast<std::uint32_t>(f.bytes.size()));
        out.write(reinterpret_cast<const char*>(f.bytes.data()), kept);
    }
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class CaptureInputTest : public AnalyzeFixture {
protected:
    // Without keep-alives MakeCapture writes no ancillary packets and no ancillary SDP. The stem
    // is fixed, so a second call in one test writes over the files of the first; equal arguments
    // give equal files.
    CaptureFiles Make(std::uint32_t pictures = 120, std::uint32_t height = 16) {
        CaptureShape shape;
        shape.pictures = pictures;
        shape.height = height;
        shape.keepAlives = false;
        return MakeCapture(shape, Folder(), "input");
    }
};

// With one packet a row and 16 rows, each picture makes four datagrams of four packets: 120
// pictures turn 1920 video packets into 480 datagrams. The analysis must count 1920 packets again,
// none lost and none malformed.
TEST_F(CaptureInputTest, OffloadDatagramsAreCutIntoTheirPackets) {
    CaptureFiles files = Make();
    const std::vector<TimedFrame> frames = ReadPcapFrames(files.pcap);
    // The video's packets four at a time into one datagram, as GSO hands
    // them to the kernel and a capture on the sending host sees them.
    // Groups end at a picture's last packet (its marker), as the sender's do.
    std::vector<TimedFrame> joined;
    std::vector<std::uint8_t> payload;
    std::int64_t groupNs = 0;
    std::size_t videoPackets = 0;
    std::size_t inGroup = 0;
    for (const TimedFrame& f : frames) {
        if (Destination(f) != 0xEF010101) {
            joined.push_back(f);
            continue;
        }
        if (inGroup++ == 0) groupNs = f.utcNs;
        // Only the UDP payload is taken, so a group is RTP packets end to end with no length
        // between them; the splitter has to find each header itself.
        payload.insert(payload.end(), f.bytes.begin() + kUdpPayloadAt, f.bytes.end());
        ++videoPackets;
        // The top bit of the second RTP byte is the marker. It keeps two pictures out of one
        // datagram when the row count does not divide by four, and it closes the last group, so no
        // payload is left over after the loop.
        if (inGroup == 4 || (f.bytes[kUdpPayloadAt + 1] & 0x80) != 0) {
            joined.push_back({groupNs, UdpFrame(0xEF010101, 5004, payload)});
            payload.clear();
            inGroup = 0;
        }
    }
    // A group is appended when its last packet is met but carries the time of its first, so an
    // audio packet that fell in between stands before it with a later time. Sorting restores the
    // time order.
    std::stable_sort(joined.begin(), joined.end(),
                     [](const TimedFrame& a, const TimedFrame& b) { return a.utcNs < b.utcNs; });
    // Guards the test itself: joining 1920 packets removes 1440 frames, more than the 960 asked
    // for. Had nothing been joined, the checks below would prove nothing.
    ASSERT_LT(joined.size(), frames.size() - videoPackets / 2);
    files.pcap = Folder() + "/offload.pcap";
    WritePcap(files.pcap, joined);
    std::string out;
    Analyze(files, out);
    EXPECT_NE(out.find("cut into the " + std::to_string(videoPackets) + " RTP packets"), std::string::npos) << out;
    EXPECT_NE(out.find("network: " + std::to_string(videoPackets) + " packets, 0 lost"), std::string::npos) << out;
    EXPECT_EQ(out.find("lost-packet"), std::string::npos) << out;
    EXPECT_EQ(out.find("bad-payload"), std::string::npos) << out;
}

TEST_F(CaptureInputTest, OffloadSplitIsStrict) {
    // Two packets of one stream back to back, then the same with the second
    // header's sequence number, SSRC or version wrong: only the first is cut.
    auto packet = [](std::uint16_t sequence, std::uint8_t first, std::uint8_t ssrcByte) {
        std::vector<std::uint8_t> p{first, 96, static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence),
                                    0, 0, 0, 1, 0, 0, 0, ssrcByte};
        p.resize(300, 0x55);
        return p;
    };
    struct Case {
        const char* name;
        std::uint16_t secondSequence;
        std::uint8_t secondFirst;
        std::uint8_t secondSsrc;
        bool cut;
    };
    // The first packet has sequence 7 and SSRC byte 7, so 8, 0x80 and 7 continue it. Each other
    // row changes one of the three. 0x40 has 01 in its top two bits, which is version 1.
    const Case cases[] = {
        {"consecutive", 8, 0x80, 7, true},
        {"sequence skips", 9, 0x80, 7, false},
        {"other SSRC", 8, 0x80, 6, false},
        {"not version 2", 8, 0x40, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> datagram = packet(7, 0x80, 7);
        const std::vector<std::uint8_t> second = packet(c.secondSequence, c.secondFirst, c.secondSsrc);
        datagram.insert(datagram.end(), second.begin(), second.end());
        std::vector<std::span<const std::uint8_t>> segments;
        // The two packets make 600 bytes, above the 400 passed in. A refusal must leave no
        // segments behind, not the first packet alone.
        EXPECT_EQ(analyze::SplitOffloadDatagram(datagram, analyze::Essence::kAudio, 400, segments), c.cut);
        EXPECT_EQ(segments.size(), c.cut ? 2u : 0u);
    }
    // Small enough to be one packet: audio is not searched.
    std::vector<std::uint8_t> small = packet(7, 0x80, 7);
    const std::vector<std::uint8_t> next = packet(8, 0x80, 7);
    small.insert(small.end(), next.begin(), next.end());
    std::vector<std::span<const std::uint8_t>> segments;
    EXPECT_FALSE(analyze::SplitOffloadDatagram(small, analyze::Essence::kAudio, 1460, segments));
}

TEST_F(CaptureInputTest, HeaderOnlyCaptureGetsTheNetworkAndTimingChecks) {
    // A raster with an ST 2110-21 model, so that the timing is judged.
    CaptureFiles files = Make(20, 720);
    files.pcap = Folder() + "/snap.pcap";
    // Make is called again for its path, since files.pcap already names the cut file; the SDPs it
    // rewrites are the same. 128 bytes hold the video headers in full: 42 up to the RTP header, 12
    // of it and 8 for the row, 62 in all.
    WriteSnapshotPcap(files.pcap, ReadPcapFrames(Make(20, 720).pcap), 128);  // tcpdump -s 128
    std::string out;
    // Not CLEAN: nothing of the content was judged.
    EXPECT_EQ(Analyze(files, out), 2) << out;
    EXPECT_NE(out.find("hold their headers only (snapshot length 128 bytes)"), std::string::npos) << out;
    EXPECT_NE(out.find("VERDICT: NOT JUDGED: the network and timing checks passed"), std::string::npos) << out;
    EXPECT_NE(out.find("the content could not be judged"), std::string::npos) << out;
    EXPECT_NE(out.find("ST 2110-21: narrow"), std::string::npos) << out;

    // A lost packet is still seen.
    std::vector<TimedFrame> frames = ReadPcapFrames(Make(20, 720).pcap);
    // Index 500 falls among the first picture's 720 rows, so the stream that loses a packet still
    // has others before and after it, and its sequence numbers show a hole.
    frames.erase(frames.begin() + 500);
    WriteSnapshotPcap(files.pcap, frames, 128);
    // A fault found counts above the missing content: the status is 1 here, where the same cut
    // capture without the loss gave 2.
    EXPECT_EQ(Analyze(files, out), 1) << out;
    EXPECT_NE(out.find("lost-packet"), std::string::npos) << out;
}

TEST_F(CaptureInputTest, CutLastRecordIsReportedAndTheRestAnalysed) {
    CaptureFiles files = Make();
    // Every frame has 42 bytes before its payload, so taking 37 off the end reaches only the last
    // record: its header still states the full length, but the bytes run out.
    std::filesystem::resize_file(files.pcap, std::filesystem::file_size(files.pcap) - 37);
    std::string out;
    EXPECT_EQ(Analyze(files, out), 0) << out;
    EXPECT_NE(out.find("note: the capture ends in a cut or damaged record (truncated"), std::string::npos) << out;
}

TEST_F(CaptureInputTest, TwoSdpFilesForOneDestinationAreUnusable) {
    CaptureFiles files = Make();
    const std::string old = Folder() + "/old-video.sdp";
    std::filesystem::copy_file(files.sdp[0], old);
    files.sdp.push_back(old);
    std::string out;
    EXPECT_EQ(Analyze(files, out), 2) << out;
    EXPECT_NE(out.find(files.sdp[0] + " and " + old + " both describe the destination 239.1.1.1:5004"),
              std::string::npos)
        << out;
}

TEST_F(CaptureInputTest, EmptyAndSpecialFilesAreRefusedWithoutWaiting) {
    const CaptureFiles good = Make(20);
    const std::string fifo = Folder() + "/fifo";
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here.
    // An analysis that opened one before checking the file's kind would hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = Folder() + "/empty";
    Write(empty, "");
    const std::string headerOnly = Folder() + "/header-only.pcap";
    WritePcap(headerOnly, {});
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    };
    // The table holds paths only; most files behind them are written after it, before the loop.
    // What follows --capture-files is a base name, to which .y4m, .wav or .anc.txt is added.
    const Case cases[] = {
        {"empty pcap", {empty + ".pcap", good.sdp[0]}, "is empty (0 bytes)"},
        {"pcap with no record", {headerOnly, good.sdp[0]}, "holds no packet of the described streams"},
        {"FIFO as pcap", {fifo, good.sdp[0]}, "is a FIFO, not a regular file"},
        {"FIFO as SDP", {good.pcap, fifo + ".sdp"}, "is a FIFO, not a regular file"},
        {"directory as SDP", {good.pcap, Folder() + "/dir.sdp"}, "is a directory"},
        {"FIFO as Matroska", {fifo + ".mkv"}, "is a FIFO, not a regular file"},
        {"empty Matroska", {empty + ".mkv"}, "is empty (0 bytes)"},
        {"FIFO as capture files", {"--capture-files", fifo}, "is a FIFO, not a regular file"},
        {"empty capture files", {"--capture-files", empty}, "is empty (0 bytes)"},
        {"header-only Y4M", {"--capture-files", Folder() + "/headed"}, "holds no whole frame"},
        {"header-only WAV", {"--capture-files", Folder() + "/sound"}, "holds no sample"},
        {"empty keep-alive log alone", {"--capture-files", Folder() + "/log"}, "is empty (0 bytes)"},
    };
    Write(empty + ".pcap", "");
    Write(empty + ".mkv", "");
    Write(empty + ".y4m", "");
    ASSERT_EQ(::mkfifo((fifo + ".sdp").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((fifo + ".mkv").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((fifo + ".y4m").c_str(), 0600), 0);
    std::filesystem::create_directory(Folder() + "/dir.sdp");
    Write(Folder() + "/headed.y4m", "YUV4MPEG2 W64 H16 F25:1 Ip C422\n");
    // The length 44 is given because the text holds zero bytes, and a plain conversion would stop
    // at the first. It is a full WAV header (48 kHz, two channels, 16 bits) with a data length of
    // 0.
    Write(Folder() + "/sound.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\xBB\0\0\0\xEE\x02\0\x04\0\x10\0data\0\0\0\0", 44));
    Write(Folder() + "/log.anc.txt", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(AnalyzeArguments(c.arguments, out), 2) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The first line break must be the last character, which means one line of output. An
        // empty text would pass this too, but the check above has then already failed.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    }
}

TEST_F(CaptureInputTest, SdpsThatAskTooMuchOrBreakTheRasterAreRefused) {
    const CaptureFiles good = Make(20);
    const std::string k8 =
        "a=rtpmap:96 raw/90000\na=fmtp:96 sampling=YCbCr-4:2:2; width=7680; height=4320; exactframerate=50; depth=10\n";
    std::string manyPaths = "v=0\na=group:DUP";
    std::string sections;
    // One DUP group gets twelve mids, p0 to p11, each with its own section and port. The group
    // line is complete only after the loop, so the sections are gathered apart and joined to it
    // there.
    for (int i = 0; i < 12; ++i) {
        manyPaths += " p" + std::to_string(i);
        sections += "m=video " + std::to_string(5000 + i) + " RTP/AVP 96\nc=IN IP4 239.9.9.9\n" + k8 + "a=mid:p" +
                    std::to_string(i) + "\n";
    }
    Write(Folder() + "/many-paths.sdp", manyPaths + "\n" + sections);
    Write(Folder() + "/field-line.sdp",
          "c=IN IP4 239.1.1.1\nm=video 5004 RTP/AVP 96\na=rtpmap:96 raw/90000\n"
          "a=fmtp:96 sampling=YCbCr-4:2:2; width=64; height=1; exactframerate=25; depth=8; interlace\n");
    std::vector<std::string> bigStreams{good.pcap};
    for (int i = 0; i < 13; ++i) {
        const std::string path = Folder() + "/k8-" + std::to_string(i) + ".sdp";
        Write(path, "c=IN IP4 239.8.8." + std::to_string(i) + "\nm=video 5004 RTP/AVP 96\n" + k8);
        bigStreams.push_back(path);
    }
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    };
    const Case cases[] = {
        {"twelve 8K paths in one file", {good.pcap, Folder() + "/many-paths.sdp"}, "the DUP group names 12 paths"},
        {"interlaced one-line picture", {good.pcap, Folder() + "/field-line.sdp"}, "does not hold two whole fields"},
        {"thirteen 8K streams", bigStreams, "MiB an analysis may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(AnalyzeArguments(c.arguments, out), 2) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    // The same one-line raster in a Y4M (read by field) is refused too.
    Write(Folder() + "/line.y4m", "YUV4MPEG2 W64 H1 F25:1 It C422\nFRAME\n" + std::string(128, '\x10'));
    std::string out;
    EXPECT_EQ(AnalyzeArguments({"--capture-files", Folder() + "/line"}, out), 2) << out;
    EXPECT_NE(out.find("does not hold two whole fields"), std::string::npos) << out;
}

TEST_F(CaptureInputTest, ControlCharactersFromTheSdpAreEscaped) {
    CaptureShape shape;
    shape.pictures = 20;
    shape.keepAlives = false;
    shape.audio = false;
    shape.secondPath = true;
    CaptureFiles files = MakeCapture(shape, Folder(), "mid");
    std::ifstream in(files.sdp[0], std::ios::binary);
    std::string sdp((std::istreambuf_iterator<char>(in)), {});
    // Both names occur in the group line and in the mid lines, and each place gets the same
    // control characters, so the group still matches its sections. The step of the name's length
    // plus 8 passes the five inserted characters, so no place is found twice.
    for (const std::string mid : {"primary", "secondary"})
        for (std::size_t at = 0; (at = sdp.find(mid, at)) != std::string::npos; at += mid.size() + 8)
            sdp.replace(at, mid.size(), mid + "\x1B[2J\a");
    Write(files.sdp[0], sdp);
    for (const bool json : {false, true}) {
        std::string out;
        Analyze(files, out, json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
        EXPECT_EQ(out.find('\x1B'), std::string::npos) << out;
        EXPECT_EQ(out.find('\a'), std::string::npos) << out;
        // The text output shows an escape as a backslash, x and two hex digits. In JSON that
        // backslash is itself escaped, so it appears twice.
        EXPECT_NE(out.find(json ? "primary\\\\x1B[2J\\\\x07" : "primary\\x1B[2J\\x07"), std::string::npos) << out;
    }
    // In the one line of an unusable input too.
    Write(files.sdp[0], "c=IN IP4 239.1.1.1\nm=video 5004 RTP/AVP 96\na=rtpmap:96 r\x1B]0;x\a/90000\n");
    std::string out;
    EXPECT_EQ(Analyze(files, out), 2) << out;
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << out;
    EXPECT_NE(out.find("r\\x1B]0;x\\x07 is not raw"), std::string::npos) << out;
}

TEST_F(CaptureInputTest, StopEndsTheReadingOfAFile) {
    const CaptureFiles files = Make(20);
    analyze::RunOptions options;
    std::string out;
    ASSERT_EQ(analyze::ParseArguments({files.pcap, files.sdp[0]}, options, out), 0);
    // Set before the run starts, so the test needs no second thread and does not depend on timing.
    const std::atomic<bool> stop{true};
    EXPECT_EQ(analyze::Run(options, out, stop, nullptr), 2) << out;
    EXPECT_NE(out.find("stopped before any packet"), std::string::npos) << out;
    // The capture files: the summary of what was read, and why it is short.
    Write(Folder() + "/stopped.y4m", "YUV4MPEG2 W16 H2 F25:1 Ip C422\nFRAME\n" + std::string(64, '\x10'));
    // That Y4M has one whole frame, 32 bytes of luma and two planes of 16, so a refusal for
    // holding no frame cannot stand in for the note expected here.
    analyze::RunOptions fileOptions;
    ASSERT_EQ(analyze::ParseArguments({"--capture-files", Folder() + "/stopped"}, fileOptions, out), 0);
    analyze::Run(fileOptions, out, stop, nullptr);
    EXPECT_NE(out.find("note: stopped before the end of the input"), std::string::npos) << out;
}

TEST_F(CaptureInputTest, HelpAndVersionAskForNoInput) {
    for (const char* flag : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(flag);
        analyze::RunOptions options;
        std::string why;
        EXPECT_EQ(analyze::ParseArguments({flag}, options, why), 0) << why;
        EXPECT_EQ(options.help, std::string(flag) != "--version");
        EXPECT_EQ(options.version, std::string(flag) == "--version");
    }
    // rfind from position 0 can match only at the start, so this tests how the text begins.
    EXPECT_EQ(analyze::UsageText().rfind("usage: kestrum-analyze", 0), 0u);
    EXPECT_NE(analyze::UsageText().find("--capture-files BASE"), std::string::npos);
    EXPECT_EQ(analyze::VersionText(), std::string("kestrum-analyze ") + KESTRUM_TEST_PROJECT_VERSION + "\n");
    std::string why;
    analyze::RunOptions options;
    EXPECT_EQ(analyze::ParseArguments({"--bogus"}, options, why), 2);
    EXPECT_NE(why.find("--help"), std::string::npos) << why;
}

}  // namespace
}  // namespace kestrum::analyze_test
