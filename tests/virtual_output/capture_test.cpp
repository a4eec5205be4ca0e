// Capture: what was played, written as Y4M pictures, a WAV file and a text
// log of the ancillary packets.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_files.h"
#include "support/portable.h"
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

class CaptureTest : public VirtualOutputTest {
protected:
    void SetUp() override {
        VirtualOutputTest::SetUp();
        // A folder of this run's own, so that runs side by side never meet.
        directory_ = kestrum::test::MakeTempDirectory("kestrum-capture");
        ASSERT_FALSE(directory_.empty()) << "no scratch folder";
        Settings settings = CurrentSettings();
        settings.captureDirectory = directory_.string();
        settings.captureFrames = 5;
        SetSettings(settings);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
        VirtualOutputTest::TearDown();
    }

    // Plays frames 0, 1, 2 and 4 (3 missing) and more than the capture wants,
    // then releases the output. Returns the base path of its files.
    std::filesystem::path PlayAndRelease(const OutputEntry& entry, bool sixteenBit) {
        OpenedForTest opened = Open(entry);
        EXPECT_TRUE(opened.vbi);
        if (!opened.vbi) return {};
        TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
        playout.sixteenBit = sixteenBit;
        const std::uint64_t base = opened.control.Position() + 1;
        for (std::int64_t n : {0, 1, 2, 4, 5, 6, 7})
            EXPECT_EQ(playout.SendFrame(base + static_cast<std::uint64_t>(n), n), S_OK);
        opened.control.Step(8);
        const std::filesystem::path path = CaptureBase(directory_, 0, opened.control.Serial());
        OpenedOutput control = opened.control;
        opened = OpenedForTest{};
        EXPECT_TRUE(control.Released());
        EXPECT_EQ(control.Stats().captureFrames, 5u);
        return path;
    }

    std::filesystem::path directory_;
};

TEST_F(CaptureTest, ProgressiveFramesAudioAndPacketsAreWritten) {
    const OutputEntry entry = SmallProgressive();  // 64 x 8 at 50, 8 channels at 48 kHz
    const std::filesystem::path base = PlayAndRelease(entry, false);

    const auto y4m = ReadBytes(base.string() + ".y4m");
    const std::string header = "YUV4MPEG2 W64 H8 F50:1 Ip A1:1 C422\n";
    ASSERT_GE(y4m.size(), header.size());
    EXPECT_EQ(std::string(y4m.begin(), y4m.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    const std::size_t frameBytes = 6 + 64 * 8 * 2;  // "FRAME\n", Y, Cb, Cr
    ASSERT_EQ(y4m.size(), header.size() + 5 * frameBytes);
    auto luma = [&](int frame, int line, int x) { return y4m[header.size() + frame * frameBytes + 6 + line * 64 + x]; };
    EXPECT_EQ(luma(0, 0, 0), 0xEB);  // wipe at 0: all white
    EXPECT_EQ(luma(2, 7, 1), 0x10);  // wipe at 2: pixels 0 and 1 black
    EXPECT_EQ(luma(2, 7, 2), 0xEB);
    EXPECT_EQ(luma(3, 4, 40), 0x10);  // the missing frame is black
    EXPECT_EQ(luma(4, 0, 3), 0x10);   // frame 4: wipe at 4
    EXPECT_EQ(luma(4, 0, 4), 0xEB);
    EXPECT_EQ(y4m[header.size() + 6 + 64 * 8], 0x80);  // Cb

    const auto wav = ReadBytes(base.string() + ".wav");
    const std::uint32_t dataBytes = 5 * 960 * 8 * 2;
    ASSERT_EQ(wav.size(), 44 + dataBytes);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), 36 + dataBytes);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le16(wav, 20), 1);    // PCM
    EXPECT_EQ(Le16(wav, 22), 8);    // channels
    EXPECT_EQ(Le32(wav, 24), 48000u);
    EXPECT_EQ(Le16(wav, 34), 16);   // bits
    EXPECT_EQ(Le32(wav, 40), dataBytes);
    EXPECT_EQ(Le16(wav, 44 + 16 * 30), 32767);  // sample frame 30 of the tone, channel 0
    EXPECT_EQ(Le16(wav, 44 + 3 * 960 * 16 + 16 * 30), 0);  // the missing frame is silent

    // The packet of frame 0, then the frame the output missed.
    const auto lines = ReadLines(base.string() + ".anc.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" field 1 line 10 form 10-bit-sd message 3 time 2024-05-17 12:34:56.123456 UTC checks ok"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" missing at the output: black picture, silence"), std::string::npos) << lines[1];

    if (!HaveFfprobe()) GTEST_SKIP() << "ffprobe is not on PATH";
    EXPECT_EQ(Probe(base.string() + ".y4m", "width,height,pix_fmt,r_frame_rate"),
              "width=64\nheight=8\npix_fmt=yuv422p\nr_frame_rate=50/1\n");
    EXPECT_EQ(Probe(base.string() + ".wav", "sample_rate,channels"), "sample_rate=48000\nchannels=8\n");
}

TEST_F(CaptureTest, FieldsAreWovenIntoSixteenBitFrames) {
    OutputEntry entry = SmallInterlaced();  // 64 x 10 at 25 frames, fields of 5 lines
    entry.video.fieldOrder = 1;             // field 1 first: bottom field first
    const std::filesystem::path base = PlayAndRelease(entry, true);

    const auto y4m = ReadBytes(base.string() + ".y4m");
    const std::string header = "YUV4MPEG2 W64 H10 F25:1 Ib A1:1 C422p16\n";
    ASSERT_GE(y4m.size(), header.size());
    EXPECT_EQ(std::string(y4m.begin(), y4m.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    const std::size_t frameBytes = 6 + 64 * 10 * 2 * 2;
    ASSERT_EQ(y4m.size(), header.size() + 5 * frameBytes);
    auto luma = [&](int frame, int line, int x) {
        return Le16(y4m, header.size() + frame * frameBytes + 6 + 2 * (line * 64 + x));
    };
    // Frame 1: field 1 (sent first) at wipe 2 on the odd lines, field 0 at 3 on the even ones.
    EXPECT_EQ(luma(1, 1, 1), 0x1000);
    EXPECT_EQ(luma(1, 1, 2), 0xEB00);
    EXPECT_EQ(luma(1, 0, 2), 0x1000);
    EXPECT_EQ(luma(1, 8, 3), 0xEB00);

    const auto lines = ReadLines(base.string() + ".anc.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("form 10-bit-sd message 3"), std::string::npos) << lines[0];

    if (!HaveFfprobe()) GTEST_SKIP() << "ffprobe is not on PATH";
    EXPECT_EQ(Probe(base.string() + ".y4m", "width,height,pix_fmt,r_frame_rate"),
              "width=64\nheight=10\npix_fmt=yuv422p16le\nr_frame_rate=25/1\n");
}

TEST_F(CaptureTest, AnUnwritableDirectoryLeavesTheOutputWorking) {
    Settings settings = CurrentSettings();
    settings.captureDirectory = "/proc/kestrum-cannot-write-here";
    SetSettings(settings);
    testing::internal::CaptureStderr();
    OpenedForTest opened = Open(SmallProgressive());
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.video);
    EXPECT_NE(reported.find("cannot write"), std::string::npos) << reported;
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), opened.control.Entry());
    EXPECT_EQ(playout.SendFrame(opened.control.Position() + 1, 0), S_OK);
    opened.control.Step();
    EXPECT_EQ(opened.control.Stats().framesPlayed, 1u);
    EXPECT_EQ(opened.control.Stats().captureFrames, 0u);
}

// A second run of the program counts its outputs from 1 again: its files must
// not replace the first run's. Files of the names the next output would take
// (its serial, this second and the next few) are made first, as an earlier
// run would have left them.
TEST_F(CaptureTest, ARunNeverOverwritesTheFilesOfAnother) {
    const OutputEntry entry = SmallProgressive();
    std::uint64_t firstSerial = 0;
    {
        OpenedForTest opened = Open(entry);
        firstSerial = opened.control.Serial();
        TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
        ASSERT_EQ(playout.SendFrame(opened.control.Position() + 1, 0), S_OK);
        opened.control.Step();
    }
    const std::filesystem::path firstBase = CaptureBase(directory_, 0, firstSerial);
    ASSERT_FALSE(firstBase.empty());

    const std::uint64_t nextSerial = firstSerial + 1;
    std::vector<std::filesystem::path> earlier;
    const auto now = std::chrono::system_clock::now();
    for (int second = -2; second <= 30; ++second) {
        const std::time_t time = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(second));
        const std::tm utc = kestrum::test::UtcCalendar(time);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
        const std::string base = std::string(stamp) + "-output0-" + std::to_string(nextSerial);
        // One extension of each set is enough to make the whole name taken.
        earlier.push_back(directory_ / (base + ".wav"));
        std::ofstream(earlier.back()) << "an earlier run's file";
    }

    OpenedForTest opened = Open(entry);
    ASSERT_EQ(opened.control.Serial(), nextSerial);
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
    for (std::int64_t n = 0; n < 3; ++n) {
        ASSERT_EQ(playout.SendFrame(opened.control.Position() + 1, n), S_OK);
        opened.control.Step();
    }
    opened = OpenedForTest{};

    for (const auto& path : earlier) {
        std::ifstream file(path);
        std::string text;
        std::getline(file, text);
        EXPECT_EQ(text, "an earlier run's file") << path;
    }
    const std::filesystem::path secondBase = CaptureBase(directory_, 0, nextSerial);
    ASSERT_FALSE(secondBase.empty());
    EXPECT_NE(secondBase, firstBase);
    EXPECT_EQ(secondBase.filename().string().substr(secondBase.filename().string().size() - 2), "-2");
    const auto wav = ReadBytes(secondBase.string() + ".wav");
    ASSERT_EQ(wav.size(), 44u + 3 * 960 * 16);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The first output's files are whole and its own.
    EXPECT_EQ(ReadBytes(firstBase.string() + ".wav").size(), 44u + 960 * 16);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
