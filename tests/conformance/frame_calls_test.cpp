// BeginFrame's window and the put calls: every call outside the rules is
// refused, and a put's arguments are checked before its data is read.
#include <functional>

#include "conformance_test.h"

namespace kestrum::conformance {

std::string LibraryName(const ::testing::TestParamInfo<OutputLibrary>& info) { return info.param.name; }

namespace {

TEST_P(OutputConformance, BeginFrameTakesOnlyPositionsAheadWithinItsDepth) {
    const OpenedOutput output = Open();
    ASSERT_EQ(output.openResult, S_OK);
    ASSERT_TRUE(output.video);
    const std::uint64_t position = output.Position();
    ASSERT_GT(position, 3u);
    EXPECT_NE(output.video->BeginFrame(0, 0), S_OK) << "the startup probe is behind";
    EXPECT_NE(output.video->BeginFrame(position - 3, 0), S_OK) << "behind";
    EXPECT_NE(output.video->BeginFrame(position, 0), S_OK) << "the position itself has gone";
    EXPECT_NE(output.video->BeginFrame(position + 100000, 0), S_OK) << "beyond any depth";
    EXPECT_NE(output.video->EndFrame(), S_OK) << "no frame is open after refusals";

    const std::uint64_t ahead = BeginAhead(output);
    ASSERT_NE(ahead, 0u) << "a position " << kComfortablyAhead << " ahead is refused";
    EXPECT_EQ(PutPictures(output, picture_), S_OK);
    EXPECT_EQ(output.video->EndFrame(), S_OK);
    EXPECT_NE(output.video->BeginFrame(ahead, 0), S_OK) << "committed already";
    EXPECT_EQ(SendFrame(output, ahead + 1, picture_), S_OK) << "the next one is open";
}

// A put call that breaks a rule, made with a buffer of exactly the size it
// claims: a library that read before checking would read past it.
struct BadPut {
    const char* what;
    std::function<HRESULT(const OpenedOutput&)> call;
};

std::vector<std::uint8_t> Bytes(std::int64_t count) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(count > 0 ? count : 0), 0x40);
}

HRESULT PutField(const OpenedOutput& o, std::int64_t size, std::int32_t pitch, std::int32_t format,
                 std::int32_t field) {
    const std::vector<std::uint8_t> data = Bytes(size);
    return o.video->PutVideoField(data.data(), static_cast<std::int32_t>(size), pitch, format, field);
}

const std::vector<BadPut>& BadPuts() {
    static const std::vector<BadPut> puts = {
        {"a field with no data",
         [](const OpenedOutput& o) {
             return o.video->PutVideoField(nullptr, o.PictureBytes(), o.PitchBytes(), o.pixelFormat, 0);
         }},
        {"a field one line short",
         [](const OpenedOutput& o) {
             return PutField(o, o.PictureBytes() - o.PitchBytes(), o.PitchBytes(), o.pixelFormat, 0);
         }},
        {"a field one byte short",
         [](const OpenedOutput& o) { return PutField(o, o.PictureBytes() - 1, o.PitchBytes(), o.pixelFormat, 0); }},
        {"a field one line long",
         [](const OpenedOutput& o) {
             return PutField(o, o.PictureBytes() + o.PitchBytes(), o.PitchBytes(), o.pixelFormat, 0);
         }},
        {"a negative size", [](const OpenedOutput& o) { return PutField(o, -4, o.PitchBytes(), o.pixelFormat, 0); }},
        {"a pitch one pixel short",
         [](const OpenedOutput& o) {
             const std::int32_t pitch = o.PitchBytes() - (o.pixelFormat == kVideoFormat16Bit ? 4 : 2);
             return PutField(o, std::int64_t(pitch) * o.PictureLines(), pitch, o.pixelFormat, 0);
         }},
        {"an unknown pixel format", [](const OpenedOutput& o) { return PutField(o, o.PictureBytes(), o.PitchBytes(), 5, 0); }},
        {"field 2", [](const OpenedOutput& o) { return PutField(o, o.PictureBytes(), o.PitchBytes(), o.pixelFormat, 2); }},
        {"a whole frame on an interlaced output",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(std::int64_t(o.PitchBytes()) * o.format.height);
             return o.video->PutVideoFrame(data.data(), static_cast<std::int32_t>(data.size()), o.PitchBytes(),
                                           o.pixelFormat);
         }},
        {"audio of half a sample frame",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(o.audio.channels * 2 + 1);
             return o.video->PutAudio(data.data(), static_cast<std::int32_t>(data.size()), 0, 0xFFFFFFFFu);
         }},
        {"audio with no data", [](const OpenedOutput& o) { return o.video->PutAudio(nullptr, 4 * o.audio.channels, 0, 0xFFFFFFFFu); }},
        {"audio missing a channel in its mask",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(o.audio.channels * 2 * 10);
             return o.video->PutAudio(data.data(), static_cast<std::int32_t>(data.size()), 0, 1u);
         }},
        {"audio of a negative size",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(8);
             return o.video->PutAudio(data.data(), -8, 0, 0xFFFFFFFFu);
         }},
        {"a VBI line with no data",
         [](const OpenedOutput& o) { return o.vbi ? o.vbi->PutVbiLine(nullptr, 64, kVbiFormat8Bit, 0, 0) : E_FAIL; }},
        {"a VBI line past the field's VBI lines",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(64);
             return o.vbi ? o.vbi->PutVbiLine(data.data(), 64, kVbiFormat8Bit, 10000, 0) : E_FAIL;
         }},
        {"a VBI line wider than the picture",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(std::int64_t(o.format.width) * 4 + 4);
             return o.vbi ? o.vbi->PutVbiLine(data.data(), static_cast<std::int32_t>(data.size()), kVbiFormat10Bit,
                                              0, 0)
                          : E_FAIL;
         }},
        {"a VBI line of an unknown format",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(64);
             return o.vbi ? o.vbi->PutVbiLine(data.data(), 64, 7, 0, 0) : E_FAIL;
         }},
        {"a VBI line in field 2",
         [](const OpenedOutput& o) {
             const std::vector<std::uint8_t> data = Bytes(64);
             return o.vbi ? o.vbi->PutVbiLine(data.data(), 64, kVbiFormat8Bit, 0, 2) : E_FAIL;
         }},
    };
    return puts;
}

TEST_P(OutputConformance, PutCallsBreakingTheRulesAreRefusedBeforeTheirDataIsRead) {
    const OpenedOutput output = Open();
    ASSERT_EQ(output.openResult, S_OK);
    ASSERT_TRUE(output.video);
    ASSERT_TRUE(output.vbi) << "the common entry has VBI lines";
    ASSERT_FALSE(output.Progressive());

    // Outside a frame every put is refused, and so is EndFrame.
    EXPECT_TRUE(FAILED(PutPictures(output, picture_)));
    const std::vector<std::uint8_t> audio = Bytes(output.audio.channels * 2 * 10);
    EXPECT_TRUE(FAILED(output.video->PutAudio(audio.data(), static_cast<std::int32_t>(audio.size()), 0, 0xFFFFFFFFu)));
    EXPECT_TRUE(FAILED(output.vbi->PutVbiLine(audio.data(), 20, kVbiFormat8Bit, 0, 0)));
    EXPECT_TRUE(FAILED(output.video->EndFrame()));

    ASSERT_NE(BeginAhead(output), 0u);
    for (const BadPut& put : BadPuts()) EXPECT_TRUE(FAILED(put.call(output))) << put.what;
    // The frame is still open and takes what is right.
    EXPECT_EQ(PutPictures(output, picture_), S_OK);
    EXPECT_EQ(output.video->PutAudio(audio.data(), static_cast<std::int32_t>(audio.size()), 0, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(output.video->EndFrame(), S_OK);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Libraries, OutputConformance, ::testing::ValuesIn(OutputLibraries()), LibraryName);

}  // namespace kestrum::conformance
