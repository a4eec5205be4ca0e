// The virtual output's capture files (Y4M, WAV, the ancillary log) as input,
// written here as the output writes them: clean, and with one fault each.
#include <cmath>
#include <fstream>

#include "analyze_fixture.h"

namespace kestrum::analyze_test {
namespace {

enum class FileFault {
    kNone,
    kRepeatedPicture,
    kOneSampleGap,
    kMissingKeepAlive,
    kAudioEarly,
    kSilence,         // the WAV all zeros
    kHeaderLies,      // the WAV's header says one channel, its data holds two
    kNoPictures,      // the Y4M's header and no frame, as a full disk leaves it
};

void WriteFiles(const std::string& base, FileFault fault, int rateNumerator = 25, int rateDenominator = 1) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 8;
    constexpr int kFrames = 40;
    std::ofstream y4m(base + ".y4m", std::ios::binary);
    y4m << "YUV4MPEG2 W64 H8 F" << rateNumerator << ":" << rateDenominator << " Ip A1:1 C422\n";
    for (int f = 0; f < kFrames && fault != FileFault::kNoPictures; ++f) {
        const int edge = fault == FileFault::kRepeatedPicture && f == 20 ? 19 : f % kWidth;
        y4m << "FRAME\n";
        for (int line = 0; line < kHeight; ++line)
            for (int x = 0; x < kWidth; ++x) y4m.put(static_cast<char>(x < edge ? 0x10 : 0xEB));
        for (int plane = 0; plane < 2; ++plane)
            for (int i = 0; i < kWidth / 2 * kHeight; ++i) y4m.put(static_cast<char>(0x80));
    }
    // 48 kHz, two channels, the frames' share of the tone in one run.
    const auto frames = static_cast<std::uint32_t>(std::llround(kFrames * 48000.0 * rateDenominator / rateNumerator));
    std::ofstream wav(base + ".wav", std::ios::binary);
    auto le = [&wav](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.put(static_cast<char>(v >> (8 * i)));
    };
    wav << "RIFF";
    le(36 + frames * 4, 4);
    wav << "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(fault == FileFault::kHeaderLies ? 1 : 2, 2);
    le(48000, 4);
    le(48000 * 4, 4);
    le(4, 2);
    le(16, 2);
    wav << "data";
    le(frames * 4, 4);
    // Audio early by 30 sample frames: the file's sound starts 30 into the tone.
    std::int64_t sample = fault == FileFault::kAudioEarly ? 30 : 0;
    for (std::uint32_t i = 0; i < frames; ++i, ++sample) {
        if (fault == FileFault::kOneSampleGap && i == 30000) ++sample;
        const auto value = fault == FileFault::kSilence
                               ? std::int16_t{0}
                               : static_cast<std::int16_t>(32767.0 * std::sin(2.0 * 3.141592653589793 * (sample % 120) / 120));
        le(static_cast<std::uint16_t>(value), 2);
        le(static_cast<std::uint16_t>(value), 2);
    }
    std::ofstream log(base + ".anc.txt");
    for (int k = 0; k < 4; ++k) {
        if (fault == FileFault::kMissingKeepAlive && k == 2) continue;
        log << "position " << 1000 + k * 1000 << " field 0 line 9 form 10-bit-hd message " << k
            << " time 2026-12-15 12:00:0" << k << ".000000 UTC checks ok\n";
    }
}

class CaptureFilesTest : public AnalyzeFixture {};

TEST_F(CaptureFilesTest, CleanFilesPassAndEachFaultIsNamed) {
    struct Case {
        FileFault fault;
        const char* name;
        int rateNumerator;
    };
    // At 30000/1001 the tone's phase at a frame's start differs from frame
    // to frame: the alignment follows the counter the wipe says.
    const Case cases[] = {{FileFault::kNone, nullptr, 25},
                          {FileFault::kNone, nullptr, 30000},
                          {FileFault::kRepeatedPicture, "repeated-picture", 25},
                          {FileFault::kOneSampleGap, "audio-gap", 25},
                          {FileFault::kMissingKeepAlive, "missing-keep-alive", 25},
                          {FileFault::kAudioEarly, "av-misaligned", 25},
                          {FileFault::kAudioEarly, "av-misaligned", 30000},
                          {FileFault::kSilence, "nothing-judged", 25},
                          {FileFault::kHeaderLies, "tone-break", 25},
                          // A Y4M of its header only is no input (as a full disk leaves it).
                          {FileFault::kNoPictures, "holds no whole frame, only its header", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "clean") + " at " + std::to_string(c.rateNumerator));
        const std::string base =
            Folder() + "/capture-" + std::to_string(static_cast<int>(c.fault)) + "-" + std::to_string(c.rateNumerator);
        WriteFiles(base, c.fault, c.rateNumerator, c.rateNumerator == 25 ? 1 : 1001);
        std::string out;
        const int status = AnalyzeArguments({"--capture-files", base, "--json"}, out);
        if (c.name == nullptr) {
            EXPECT_EQ(status, 0) << out;
            EXPECT_NE(out.find("\"pictures\":40"), std::string::npos) << out;
            EXPECT_NE(out.find("\"keepAlives\":4"), std::string::npos) << out;
            EXPECT_NE(out.find("\"avLagSamples\":{\"count\":40,\"min\":0,\"mean\":0,\"max\":0"), std::string::npos)
                << out;
            // Files carry no arrival times: the verdict says what it judged.
            EXPECT_NE(out.find("VERDICT: CLEAN: 40 pictures, "), std::string::npos) << out;
            EXPECT_NE(out.find("by its place in the files (no arrival times: no network or timing check)"),
                      std::string::npos)
                << out;
            EXPECT_EQ(out.find("\"packets\":"), std::string::npos) << out;
            EXPECT_EQ(out.find("\"latencyMs\":"), std::string::npos) << out;
        } else if (c.fault == FileFault::kNoPictures) {
            EXPECT_EQ(status, 2) << out;
            EXPECT_NE(out.find(c.name), std::string::npos) << out;
        } else {
            EXPECT_EQ(status, 1) << out;
            EXPECT_NE(out.find(std::string("\"kind\":\"") + c.name + "\""), std::string::npos) << out;
        }
    }
}

TEST_F(CaptureFilesTest, MissingOrForeignFilesAreUnusable) {
    std::string out;
    EXPECT_EQ(AnalyzeArguments({"--capture-files", Folder() + "/nothing"}, out), 2);
    std::ofstream(Folder() + "/odd.y4m") << "YUV4MPEG2 W64 H8 F25:1 Ip C420jpeg\n";
    EXPECT_EQ(AnalyzeArguments({"--capture-files", Folder() + "/odd"}, out), 2);
    EXPECT_NE(out.find("not 4:2:2"), std::string::npos) << out;
    EXPECT_EQ(AnalyzeArguments({"--capture-files", Folder() + "/odd", "x.sdp"}, out), 2);
}

}  // namespace
}  // namespace kestrum::analyze_test
