// Capture when things go wrong: a disk that fills up, a process that dies
// while it writes, a writer that cannot keep up. The files must stay readable
// and continuous, and the statistics must say what is in them.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture_files.h"
#include "support/portable.h"
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

// SmallProgressive: 64 x 8 8-bit pictures at 50 frames a second, 8 channels at 48 kHz.
constexpr std::size_t kSmallFrameBytes = 6 + 64 * 8 * 2;  // "FRAME\n", Y, Cb, Cr
constexpr std::size_t kSmallAudioBytes = 960 * 8 * 2;
constexpr std::uint32_t kWavBytesPerSecond = 48000 * 8 * 2;

// A tmpfs of `size` mounted on `directory` for as long as it lives.
class Tmpfs {
public:
    Tmpfs(const std::filesystem::path& directory, const std::string& size) : directory_(directory) {
        std::filesystem::create_directories(directory);
        const std::string command =
            "mount -t tmpfs -o size=" + size + " kestrum-capture-test '" + directory.string() + "' 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
    }
    ~Tmpfs() {
        // Nothing to do when it fails: the test's folder is removed after it.
        if (mounted_ && std::system(("umount '" + directory_.string() + "'").c_str()) != 0) return;
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::filesystem::path directory_;
    bool mounted_ = false;
};

// Fills the file system of `directory` to the last byte.
void FillUp(const std::filesystem::path& directory) {
    std::ofstream filler(directory / "filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
    filler.close();
}

// Waits for the writer thread until `done` holds (at most 20 s).
template <typename Done>
bool WaitForWriter(const OpenedOutput& output, Done done) {
    for (int i = 0; i < 20000; ++i) {
        if (done(output.Stats())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done(output.Stats());
}

// Position of a packet-log line ("position N ...").
std::uint64_t LinePosition(const std::string& line) {
    return std::strtoull(line.c_str() + std::string("position ").size(), nullptr, 10);
}

class CaptureLossTest : public VirtualOutputTest {
protected:
    void SetUp() override {
        VirtualOutputTest::SetUp();
        // A folder of this run's own: another run of the suites beside this
        // one (a sanitizer build, a second checkout) must not remove it.
        directory_ = kestrum::test::MakeTempDirectory("kestrum-capture-losses");
        ASSERT_FALSE(directory_.empty()) << "no scratch folder";
        Settings settings = CurrentSettings();
        settings.captureDirectory = directory_.string();
        settings.captureFrames = 300;
        SetSettings(settings);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
        VirtualOutputTest::TearDown();
    }

    std::filesystem::path directory_;
};

// The frames of a capture as its three files hold them.
struct CaptureContents {
    bool y4mThere = false, wavThere = false;
    std::uint64_t y4mFrames = 0;
    std::uint64_t wavFrames = 0;
    std::vector<std::string> logLines;
};

// Reads the small format's files and checks that each is whole: a Y4M of
// whole frames, a WAV whose header sizes are its data, a log of whole lines.
CaptureContents ReadWhole(const std::filesystem::path& base) {
    CaptureContents contents;
    const std::string y4mPath = base.string() + ".y4m";
    if ((contents.y4mThere = std::filesystem::exists(y4mPath))) {
        const auto y4m = ReadBytes(y4mPath);
        const std::string header = Y4mHeader(y4m);
        EXPECT_EQ(header, "YUV4MPEG2 W64 H8 F50:1 Ip A1:1 C422\n");
        EXPECT_EQ((y4m.size() - header.size()) % kSmallFrameBytes, 0u) << "a Y4M frame is cut";
        contents.y4mFrames = (y4m.size() - header.size()) / kSmallFrameBytes;
    }
    const std::string wavPath = base.string() + ".wav";
    if ((contents.wavThere = std::filesystem::exists(wavPath))) {
        const auto wav = ReadBytes(wavPath);
        EXPECT_GE(wav.size(), 44u);
        if (wav.size() >= 44) {
            EXPECT_EQ(Le32(wav, 4), wav.size() - 8) << "RIFF size";
            EXPECT_EQ(Le32(wav, 40), wav.size() - 44) << "data size";
            EXPECT_EQ((wav.size() - 44) % kSmallAudioBytes, 0u) << "a frame's audio is cut";
            contents.wavFrames = (wav.size() - 44) / kSmallAudioBytes;
        }
    }
    const auto log = ReadBytes(base.string() + ".anc.txt");
    EXPECT_TRUE(log.empty() || log.back() == '\n') << "a log line is cut";
    contents.logLines = ReadLines(base.string() + ".anc.txt");
    for (const std::string& line : contents.logLines) EXPECT_EQ(line.rfind("position ", 0), 0u) << line;
    return contents;
}

struct FullDiskCase {
    const char* name;
    const char* size;
    bool fullFromTheStart;
};

class CaptureFullDiskTest : public CaptureLossTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(CaptureFullDiskTest, StopsOnceSaysWhyAndKeepsWholeFiles) {
    const FullDiskCase& param = GetParam();
    Tmpfs disk(directory_, param.size);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs on " << directory_ << " (mounting needs root)";
    if (param.fullFromTheStart) FillUp(directory_);
    SetQuiet(false);
    const OutputEntry entry = SmallProgressive();
    constexpr std::int64_t kFrames = 60;

    testing::internal::CaptureStderr();
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.video);
    OpenedOutput control = opened.control;
    const std::uint64_t first = control.Position() + 1;
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
    for (std::int64_t n = 0; n < kFrames; ++n) {
        // A packet every ten frames; frame 7 never comes.
        if (n != 7) playout.SendFrame(control.Position() + 1, n % 10 == 0 ? 0 : n);
        control.Step();
    }
    const bool settled = WaitForWriter(control, [](const Statistics& s) { return s.captureFailed; });
    opened = OpenedForTest{};
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled) << "the disk never filled up";

    const Statistics stats = control.Stats();
    EXPECT_TRUE(stats.captureFailed);
    if (param.fullFromTheStart)
        EXPECT_EQ(stats.captureFrames, 0u);
    else
        EXPECT_GT(stats.captureFrames, 0u);
    EXPECT_LT(stats.captureFrames, static_cast<std::uint64_t>(kFrames));

    // Said once, with the file and the system's reason.
    const std::string said = "stopped after " + std::to_string(stats.captureFrames) + " frames: cannot write " +
                             directory_.string() + "/";
    const std::size_t at = reported.find(said);
    EXPECT_NE(at, std::string::npos) << reported;
    EXPECT_EQ(reported.find("stopped after", at + 1), std::string::npos) << reported;
    EXPECT_NE(reported.find("No space left on device"), std::string::npos) << reported;
    // The summary counts what the files hold.
    EXPECT_NE(reported.find("Capture: " + std::to_string(stats.captureFrames) + " frames written to "),
              std::string::npos)
        << reported;
    EXPECT_NE(reported.find("stopped by a failed write"), std::string::npos) << reported;

    const std::filesystem::path base = CaptureBase(directory_, 0, control.Serial());
    ASSERT_FALSE(base.empty());
    const CaptureContents contents = ReadWhole(base);
    // Every file holds the same whole frames, and only those; a file with no
    // header at all is not left behind.
    if (contents.y4mThere) {
        EXPECT_EQ(contents.y4mFrames, stats.captureFrames);
    }
    if (contents.wavThere) {
        EXPECT_EQ(contents.wavFrames, stats.captureFrames);
    }
    if (!param.fullFromTheStart) {
        EXPECT_TRUE(contents.y4mThere && contents.wavThere);
    }
    for (const std::string& line : contents.logLines) EXPECT_LT(LinePosition(line), first + stats.captureFrames) << line;
    if (stats.captureFrames > 0) {
        ASSERT_FALSE(contents.logLines.empty());
        EXPECT_NE(contents.logLines[0].find("message 3"), std::string::npos) << contents.logLines[0];
    }

    if (!contents.wavThere || !HaveFfprobe()) return;
    EXPECT_EQ(Probe(base.string() + ".wav", "sample_rate,channels"), "sample_rate=48000\nchannels=8\n");
}

INSTANTIATE_TEST_SUITE_P(Disks, CaptureFullDiskTest,
                         ::testing::Values(FullDiskCase{"FillsUpMidRun", "256k", false},
                                           FullDiskCase{"FullFromTheStart", "64k", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A process killed while it captures leaves what the files hold at that
// moment: read them while the capture is still running.
TEST_F(CaptureLossTest, AnInterruptedCaptureLeavesReadableFiles) {
    const OutputEntry entry = SmallProgressive();
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.video) << "the output did not open";
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
    constexpr std::int64_t kFrames = 70;  // 1.4 s
    std::uint64_t packetsSent = 0;
    for (std::int64_t n = 0; n < kFrames; ++n) {
        if (n != 33) {
            playout.SendFrame(opened.control.Position() + 1, n % 10 == 0 ? 0 : n);
            if (n % 10 == 0) ++packetsSent;
        }
        opened.control.Step();
    }
    ASSERT_TRUE(WaitForWriter(opened.control, [](const Statistics& s) { return s.captureFrames == kFrames; }));
    ASSERT_FALSE(opened.control.Released());

    const std::filesystem::path base = CaptureBase(directory_, 0, opened.control.Serial());
    ASSERT_FALSE(base.empty());
    const auto y4m = ReadBytes(base.string() + ".y4m");
    EXPECT_EQ(y4m.size(), Y4mHeader(y4m).size() + kFrames * kSmallFrameBytes);

    const auto wav = ReadBytes(base.string() + ".wav");
    ASSERT_EQ(wav.size(), 44 + kFrames * kSmallAudioBytes);
    const std::uint32_t said = Le32(wav, 40);
    EXPECT_LE(said, wav.size() - 44);
    EXPECT_LE(wav.size() - 44 - said, kWavBytesPerSecond) << "the header is more than a second behind";
    EXPECT_EQ(said % 16, 0u);
    EXPECT_EQ(Le32(wav, 4), said + 36);

    const auto lines = ReadLines(base.string() + ".anc.txt");
    const auto packets = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.find(" message 3 ") != std::string::npos; });
    EXPECT_EQ(static_cast<std::uint64_t>(packets), packetsSent);
    const auto missing = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" missing at the output") != std::string::npos;
    });
    EXPECT_EQ(missing, 1);
}

// Full-size pictures committed far ahead and played at once give the writer
// more than it can take: the frames it drops still have their place in the
// files, as the picture before them and silence, and a line in the log.
TEST_F(CaptureLossTest, FramesTheWriterDropsKeepTheFilesContinuous) {
    const OutputEntry entry = PresetEntry("1080p25");  // 1920 x 1080, 8 channels at 48 kHz
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.video) << "the output did not open";
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
    playout.sendPacket = false;
    constexpr std::int64_t kFrames = 30;
    const std::uint64_t first = opened.control.Position() + 1;
    for (std::int64_t n = 0; n < kFrames; ++n)
        ASSERT_EQ(playout.SendFrame(first + static_cast<std::uint64_t>(n), n), S_OK);
    opened.control.Step(kFrames);
    ASSERT_TRUE(WaitForWriter(opened.control, [](const Statistics& s) { return s.captureFrames == kFrames; }));
    const Statistics stats = opened.control.Stats();

    const std::filesystem::path base = CaptureBase(directory_, 0, opened.control.Serial());
    ASSERT_FALSE(base.empty());
    const auto y4m = ReadBytes(base.string() + ".y4m");
    const std::size_t header = Y4mHeader(y4m).size();
    const std::size_t pictureBytes = 1920 * 1080 * 2;
    ASSERT_EQ(y4m.size(), header + kFrames * (6 + pictureBytes));
    const std::size_t audioBytes = 1920 * 8 * 2;
    const auto wav = ReadBytes(base.string() + ".wav");
    ASSERT_EQ(wav.size(), 44 + kFrames * audioBytes);

    const auto lines = ReadLines(base.string() + ".anc.txt");
    ASSERT_EQ(lines.size(), stats.captureDropped);
    if (stats.captureDropped == 0) GTEST_SKIP() << "the writer kept up with every frame; nothing to check";
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(" dropped by the capture: picture repeated, silence"), std::string::npos) << line;
        const std::uint64_t index = LinePosition(line) - first;
        ASSERT_GT(index, 0u) << "the first frame is never dropped";
        ASSERT_LT(index, static_cast<std::uint64_t>(kFrames));
        const auto picture = [&](std::uint64_t i) { return y4m.begin() + static_cast<std::ptrdiff_t>(header + i * (6 + pictureBytes) + 6); };
        EXPECT_TRUE(std::equal(picture(index), picture(index) + static_cast<std::ptrdiff_t>(pictureBytes), picture(index - 1)))
            << "frame " << index << " does not repeat the one before";
        const auto audio = wav.begin() + static_cast<std::ptrdiff_t>(44 + index * audioBytes);
        EXPECT_TRUE(std::all_of(audio, audio + static_cast<std::ptrdiff_t>(audioBytes), [](std::uint8_t b) { return b == 0; }))
            << "frame " << index << " is not silent";
    }
}

}  // namespace
}  // namespace kestrum::virtual_output::test
