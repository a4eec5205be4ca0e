// Every field of the WAV header the capture writes (RIFF WAVE with a PCM
// fmt chunk, 44 bytes), for mono to many channels: a byte rate or block
// size that forgets the channel count shows here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outputs/virtual/capture/wav_writer.h"
#include "support/portable.h"

namespace kestrum::virtual_output {
namespace {

std::vector<std::uint8_t> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(offset + static_cast<std::size_t>(i));
    return value;
}

class WavWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = test::MakeTempDirectory("kestrum-wav");
        ASSERT_FALSE(directory_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

    std::string directory_;
};

// The 44 header bytes against what they must hold for `dataBytes` of audio.
void ExpectHeader(const std::vector<std::uint8_t>& wav, std::uint32_t rate, std::uint32_t channels,
                  std::uint32_t dataBytes) {
    ASSERT_GE(wav.size(), WavWriter::kHeaderBytes);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    const std::uint32_t blockAlign = 2 * channels;
    struct Field {
        const char* name;
        std::size_t offset;
        int size;
        std::uint32_t expected;
    } const fields[] = {
        {"RIFF size", 4, 4, 36 + dataBytes},
        {"fmt size", 16, 4, 16},
        {"format (PCM)", 20, 2, 1},
        {"channels", 22, 2, channels},
        {"sample rate", 24, 4, rate},
        {"byte rate", 28, 4, rate * blockAlign},
        {"block align", 32, 2, blockAlign},
        {"bits a sample", 34, 2, 16},
        {"data size", 40, 4, dataBytes},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(Le(wav, field.offset, field.size), field.expected) << field.name << " at " << field.offset;
    }
}

TEST_F(WavWriterTest, EveryHeaderFieldFollowsRateAndChannels) {
    struct Case {
        std::int32_t rate, channels;
    } const cases[] = {{48000, 1}, {44100, 2}, {48000, 8}, {96000, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        const std::string path = PathOf("audio-" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".wav");
        CaptureFile file;
        ASSERT_EQ(file.Create(path), 0);
        WavWriter writer;
        ASSERT_EQ(writer.Start(std::move(file), c.rate, c.channels), 0);
        ExpectHeader(Contents(path), static_cast<std::uint32_t>(c.rate), static_cast<std::uint32_t>(c.channels), 0);

        // Ten sample frames and the start of another: Close keeps the whole ones.
        const std::size_t frameBytes = 2 * static_cast<std::size_t>(c.channels);
        const std::vector<std::uint8_t> samples(10 * frameBytes + 1, 0x5A);
        ASSERT_EQ(writer.Write(samples.data(), samples.size()), 0);
        writer.Close();
        const auto wav = Contents(path);
        ExpectHeader(wav, static_cast<std::uint32_t>(c.rate), static_cast<std::uint32_t>(c.channels),
                     static_cast<std::uint32_t>(10 * frameBytes));
        EXPECT_EQ(wav.size(), WavWriter::kHeaderBytes + 10 * frameBytes);
    }
}

TEST_F(WavWriterTest, FormatsTheHeaderCannotSayAreRefused) {
    struct Case {
        const char* label;
        std::int32_t rate, channels;
    } const cases[] = {
        {"no channels", 48000, 0},
        {"no rate", 0, 2},
        {"more channels than 16 bits count", 48000, 0x10000},
        {"a byte rate beyond 32 bits", 48000, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CaptureFile file;
        ASSERT_EQ(file.Create(PathOf(std::string(c.label) + ".wav")), 0);
        WavWriter writer;
        EXPECT_EQ(writer.Start(std::move(file), c.rate, c.channels), EINVAL);
        EXPECT_FALSE(writer.IsOpen());
    }
}

}  // namespace
}  // namespace kestrum::virtual_output
