// Every put call is checked against the output's formats before its data is
// taken; misfits are refused and counted.
#include <functional>

#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

using Put = std::function<HRESULT(IVideoOutput&, IVbiOutput&)>;

// One put and the answer it must get. Tables of these rows go through RunRows, which gives each
// put an open frame, so that a refusal comes from the arguments and not from a missing frame.
struct PutRow {
    const char* what;
    // Receives both interfaces, so that one table can mix picture, audio and VBI puts; a row uses
    // one and leaves the other unnamed.
    Put put;
    // Also decides, through FAILED, whether RunRows expects the put to raise rejectedPuts.
    HRESULT expected;
};

// Buffers larger than any put below; the contents do not matter here.
const std::vector<std::uint8_t>& Bytes() {
    // Built on the first call and const from then on, so the pointer from Data() stays valid for
    // later puts.
    static const std::vector<std::uint8_t> bytes(32768, 0);
    return bytes;
}
const std::uint8_t* Data() { return Bytes().data(); }

class PutChecksTest : public VirtualOutputTest {
protected:
    // Runs each row inside its own frame and checks the result and the count
    // of rejected puts.
    void RunRows(const OutputEntry& entry, const std::vector<PutRow>& rows) {
        OpenedForTest opened = Open(entry);
        ASSERT_TRUE(opened.video);
        ASSERT_TRUE(opened.vbi);
        std::uint64_t rejected = 0;
        // The clock is not stepped in this helper, so each row takes up one more place in the
        // queue. The queue tests show a default depth of 32: a table with more rows than that
        // would have its BeginFrame refused. The longest table here has 30.
        std::uint64_t position = opened.control.Position();
        for (const PutRow& row : rows) {
            // Fatal, because without an open frame the put would answer E_UNEXPECTED whatever its
            // arguments are.
            ASSERT_EQ(opened.video->BeginFrame(++position, 0), S_OK) << row.what;
            EXPECT_EQ(row.put(*opened.video.Get(), *opened.vbi.Get()), row.expected) << row.what;
            // A refused put costs that put alone: the frame around it still has to commit.
            EXPECT_EQ(opened.video->EndFrame(), S_OK) << row.what;
            // E_POINTER counts as a rejection just as E_INVALIDARG does.
            if (FAILED(row.expected)) ++rejected;
        }
        // Compared once after the last row, so a miscount shows up here without naming the row
        // that caused it.
        EXPECT_EQ(opened.control.Stats().rejectedPuts, rejected);
    }
};

// Pitch and size must both fit the format: 64 pixels make 128 bytes a line in 8-bit and 256 in
// 16-bit, so 8 lines are 1024 or 2048 bytes. An audio sample frame is 8 channels of 2 bytes, 16 in
// all, so 18 bytes are refused. The mask must hold the bits of all 8 channels and may hold more.
// An empty audio slice passes even with a null pointer, while an empty VBI line is refused.
TEST_F(PutChecksTest, ProgressiveOutputChecksFramesAudioAndVbiLines) {
    // 64 x 8 progressive, 16-bit offered, 8 audio channels, VBI 64 wide, 20/20 lines, 10-bit.
    const std::vector<PutRow> rows = {
        {"8-bit frame", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1024, 128, 2); }, S_OK},
        {"16-bit frame", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 2048, 256, 9); }, S_OK},
        {"wrong pitch", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1040, 130, 2); }, E_INVALIDARG},
        // The size is right in these two, so only the pitch check refuses them.
        {"wrong pitch, right size", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1024, 130, 2); }, E_INVALIDARG},
        {"16-bit size, 8-bit pitch", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 2048, 128, 9); }, E_INVALIDARG},
        {"a line short", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 896, 128, 2); }, E_INVALIDARG},
        {"8-bit size, 16-bit pitch", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1024, 256, 9); }, E_INVALIDARG},
        {"unknown format", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1024, 128, 3); }, E_INVALIDARG},
        {"negative size", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), -1024, 128, 2); }, E_INVALIDARG},
        {"no data", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(nullptr, 1024, 128, 2); }, E_POINTER},
        {"field on a progressive output", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 512, 128, 2, 0); }, E_INVALIDARG},
        {"audio slice", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(Data(), 960 * 16, 0, 0xFF); }, S_OK},
        {"audio mask with more bits", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(Data(), 16, 0, 0xFFFF); }, S_OK},
        {"empty audio slice", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(nullptr, 0, 0, 0xFF); }, S_OK},
        {"audio not whole sample frames", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(Data(), 18, 0, 0xFF); }, E_INVALIDARG},
        {"audio mask missing channel 7", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(Data(), 16, 0, 0x7F); }, E_INVALIDARG},
        {"negative audio size", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(Data(), -16, 0, 0xFF); }, E_INVALIDARG},
        {"audio without data", [](IVideoOutput& v, IVbiOutput&) { return v.PutAudio(nullptr, 16, 0, 0xFF); }, E_POINTER},
        {"last VBI line", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 116, 2, 19, 1); }, S_OK},
        {"VBI line past the count", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 116, 2, 20, 1); }, E_INVALIDARG},
        {"negative VBI line", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 116, 2, -1, 1); }, E_INVALIDARG},
        {"VBI field 2", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 116, 2, 16, 2); }, E_INVALIDARG},
        {"10-bit line at 4 x width", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 256, 2, 16, 1); }, S_OK},
        {"10-bit line wider", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 258, 2, 16, 1); }, E_INVALIDARG},
        {"10-bit line of odd size", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 59, 2, 16, 1); }, E_INVALIDARG},
        {"8-bit line at 2 x width", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 128, 0, 16, 1); }, S_OK},
        {"8-bit line wider", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 129, 0, 16, 1); }, E_INVALIDARG},
        {"empty VBI line", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 0, 0, 16, 1); }, E_INVALIDARG},
        {"unknown VBI format", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 30, 1, 16, 1); }, E_INVALIDARG},
        {"VBI line without data", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(nullptr, 30, 0, 16, 1); }, E_POINTER},
    };
    // VBI lines count from 0, so 19 is the last of 20. The size limit follows from the width of
    // 64: 4 * 64 = 256 bytes in 10-bit, where the size must also be even, and 2 * 64 = 128 in
    // 8-bit. Shorter lines are accepted.
    RunRows(SmallProgressive(), rows);
}

// A field is 5 lines, so 640 bytes at pitch 128 or 1280 at pitch 256. The 1280-byte put at pitch
// 128 shows that a size which fits the other format does not help. Whole frames are refused here,
// just as fields are on a progressive output.
TEST_F(PutChecksTest, InterlacedOutputTakesFieldsOfHalfTheHeight) {
    // 64 x 10 interlaced: fields of 5 lines; VBI 12 lines in field 0, 6 in field 1.
    OutputEntry entry = SmallInterlaced();
    entry.vbiLinesField1 = 12;
    entry.vbiLinesField2 = 6;
    const std::vector<PutRow> rows = {
        {"field 0", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 640, 128, 2, 0); }, S_OK},
        {"field 1, 16-bit", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 1280, 256, 9, 1); }, S_OK},
        {"field 2", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 640, 128, 2, 2); }, E_INVALIDARG},
        {"field -1", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 640, 128, 2, -1); }, E_INVALIDARG},
        {"field with a wrong pitch, right size", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 640, 64, 2, 0); }, E_INVALIDARG},
        {"field of frame size", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoField(Data(), 1280, 128, 2, 0); }, E_INVALIDARG},
        {"frame on an interlaced output", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1280, 128, 2); }, E_INVALIDARG},
        {"VBI line 11 of field 0", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 60, 2, 11, 0); }, S_OK},
        {"VBI line 6 of field 1", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 60, 2, 6, 1); }, E_INVALIDARG},
        {"VBI line 5 of field 1", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 60, 2, 5, 1); }, S_OK},
    };
    RunRows(entry, rows);
}

TEST_F(PutChecksTest, WhatTheOutputDoesNotOfferIsRefused) {
    // 8-bit pictures only, 8-bit VBI only, a narrow VBI line, and the first
    // VBI count serving every field of a progressive picture.
    OutputEntry entry = SmallProgressive();
    // The 16-bit put below is the one that the first table sees accepted, so this switch alone
    // turns it away.
    entry.offers16Bit = false;
    entry.vbiTenBit = 0;
    // Limits 8-bit lines to 2 * 16 = 32 bytes: 32 is accepted and 58 refused.
    entry.vbiWidth = 16;
    entry.vbiLinesField1 = 12;
    entry.vbiLinesField2 = 6;
    const std::vector<PutRow> rows = {
        {"16-bit frame", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 2048, 256, 9); }, E_INVALIDARG},
        {"8-bit frame", [](IVideoOutput& v, IVbiOutput&) { return v.PutVideoFrame(Data(), 1024, 128, 2); }, S_OK},
        {"10-bit VBI line", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 60, 2, 10, 1); }, E_INVALIDARG},
        {"8-bit line at 2 x VBI width", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 32, 0, 10, 1); }, S_OK},
        {"8-bit line wider than the VBI", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 58, 0, 10, 1); }, E_INVALIDARG},
        {"field 1 past the first count", [](IVideoOutput&, IVbiOutput& b) { return b.PutVbiLine(Data(), 30, 0, 12, 1); }, E_INVALIDARG},
    };
    RunRows(entry, rows);
}

TEST_F(PutChecksTest, PutsOutsideAFrameAreRefused) {
    OpenedForTest opened = Open(SmallProgressive());
    ASSERT_TRUE(opened.vbi);
    // The arguments of these puts would fit inside a frame, so the missing frame is what refuses
    // them.
    EXPECT_EQ(opened.video->PutVideoFrame(Data(), 1024, 128, 2), E_UNEXPECTED);
    EXPECT_EQ(opened.video->PutAudio(Data(), 16, 0, 0xFF), E_UNEXPECTED);
    // The VBI interface depends on the frame opened through the video interface.
    EXPECT_EQ(opened.vbi->PutVbiLine(Data(), 60, 2, 10, 1), E_UNEXPECTED);
    ASSERT_EQ(opened.video->BeginFrame(opened.control.Position() + 1, 0), S_OK);
    ASSERT_EQ(opened.video->EndFrame(), S_OK);
    // EndFrame closes the frame for puts, even though it is still queued and has not played.
    EXPECT_EQ(opened.video->PutVideoFrame(Data(), 1024, 128, 2), E_UNEXPECTED);
    // Three puts before the first frame and one after it; E_UNEXPECTED counts as a rejection too.
    EXPECT_EQ(opened.control.Stats().rejectedPuts, 4u);
}

TEST_F(PutChecksTest, MalformedFormatsRefuseWithoutCrashing) {
    OutputEntry entry = SmallProgressive();
    // At 2 bytes a pixel this width needs a pitch of 0xFFFFFFFE, which no longer fits a signed
    // 32-bit integer, so the sizes must not be worked out in that type.
    entry.video.width = 0x7FFFFFFF;
    entry.video.height = 0x7FFFFFFF;
    // Makes a sample frame 0 bytes long, which must not become a divisor when the slice size is
    // checked.
    entry.audio.channels = 0;
    // A negative width admits no line; taken as unsigned it would become a huge limit.
    entry.vbiWidth = -5;
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.vbi);
    ASSERT_EQ(opened.video->BeginFrame(opened.control.Position() + 1, 0), S_OK);
    EXPECT_EQ(opened.video->PutVideoFrame(Data(), 1024, 128, 2), E_INVALIDARG);
    EXPECT_EQ(opened.video->PutAudio(Data(), 16, 0, 0xFF), E_INVALIDARG);
    // With no bytes to take, neither a pointer nor a channel bit is asked for.
    EXPECT_EQ(opened.video->PutAudio(nullptr, 0, 0, 0), S_OK);
    EXPECT_EQ(opened.vbi->PutVbiLine(Data(), 30, 0, 10, 1), E_INVALIDARG);
    EXPECT_EQ(opened.video->EndFrame(), S_OK);
    // Playing must cope with these formats as well: the frame carries no picture and still counts
    // as played.
    opened.control.Step();
    EXPECT_EQ(opened.control.Stats().framesPlayed, 1u);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
