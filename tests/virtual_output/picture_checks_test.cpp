// The picture checks: the wipe read off every played frame or field, and its
// advance from one played frame to the next.
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

// The tests here drive the output by hand: they commit frames ahead of the clock, step the clock
// over them and read the verdicts from the statistics and the played-frame records. The wipe is an
// edge, black on its left and white on its right, that advances one position a picture and wraps
// at the width of 64.
class PictureChecksTest : public VirtualOutputTest {
protected:
    // Sends frames first..last of a correct playout at consecutive positions
    // and plays them.
    static void PlayCorrectFrames(OpenedForTest& opened, bool sixteenBit, std::int64_t first, std::int64_t last) {
        TestPlayout playout(opened.video.Get(), opened.vbi.Get(), opened.control.Entry());
        playout.sixteenBit = sixteenBit;
        playout.sendPacket = false;
        // Taken once, before the loop: after k steps frame first + k is again one position ahead
        // of the clock. The queue so holds at most one frame here, and a long run cannot outgrow
        // its depth.
        const std::uint64_t base = opened.control.Position() + 1;
        for (std::int64_t n = first; n <= last; ++n) {
            // A failed ASSERT returns from this helper alone, not from the calling test, whose
            // check of framesPlayed then shows the run that broke off.
            ASSERT_EQ(playout.SendFrame(base + static_cast<std::uint64_t>(n - first), n), S_OK);
            opened.control.Step();
        }
    }
};

TEST_F(PictureChecksTest, ACorrectWipeIsFollowedAcrossItsWrap) {
    struct Row {
        const char* what;
        bool interlaced;
        bool sixteenBit;
        std::int32_t fieldOrder;
        // Progressive frame n shows wipe n mod 64, so 60..67 crosses the wrap at frame 64.
        // Interlaced frame n carries pictures 2n and 2n + 1, so 29..34 covers pictures 58..69.
        std::int64_t first, last;  // frame numbers, across the wrap
        // Position of the last picture sent: 67 mod 64 = 3, and for fields 2 * 34 + 1 = 69, which
        // gives 5.
        std::int32_t lastWipe;
    };
    const Row rows[] = {
        {"progressive 8-bit", false, false, 0, 60, 67, 3},
        {"progressive 16-bit", false, true, 0, 60, 67, 3},
        {"fields 8-bit", true, false, 0, 29, 34, 5},
        {"fields 16-bit, field 1 first", true, true, 1, 29, 34, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OutputEntry entry = row.interlaced ? SmallInterlaced() : SmallProgressive();
        entry.video.fieldOrder = row.fieldOrder;
        OpenedForTest opened = Open(entry);
        ASSERT_TRUE(opened.video);
        PlayCorrectFrames(opened, row.sixteenBit, row.first, row.last);
        const Statistics stats = opened.control.Stats();
        const auto frames = static_cast<std::uint64_t>(row.last - row.first + 1);
        EXPECT_EQ(stats.framesPlayed, frames);
        EXPECT_EQ(stats.pictures, frames * (row.interlaced ? 2 : 1));
        EXPECT_EQ(stats.pictureFaults, 0u);
        // The step from 63 back to 0 has to pass as an ordinary advance of one.
        EXPECT_EQ(stats.wipeJumps, 0u);
        EXPECT_EQ(stats.fieldOrderFaults, 0u);
        EXPECT_EQ(stats.framesWithoutPicture, 0u);
        EXPECT_EQ(stats.lastWipePosition, row.lastWipe);
        for (const PlayedFrame& frame : opened.control.PlayedFrames()) {
            EXPECT_TRUE(frame.pictureOk);
            EXPECT_TRUE(frame.wipeContinues);
            EXPECT_EQ(frame.format, row.sixteenBit ? kVideoFormat16Bit : kVideoFormat8Bit422);
        }
        const auto played = opened.control.PlayedFrames();
        if (row.interlaced) {
            // Frame 31 carries fields 62 and 63, frame 32 wraps to 0 and 1.
            const int f = row.fieldOrder != 0 ? 1 : 0;
            // The array is indexed by field number, not by time: with field 1 first, the earlier
            // picture 62 is in wipe[1] and 63 in wipe[0].
            EXPECT_EQ(played[2].wipe[f], 62);
            EXPECT_EQ(played[2].wipe[1 - f], 63);
            EXPECT_EQ(played[3].wipe[f], 0);
            EXPECT_EQ(played[3].wipe[1 - f], 1);
        } else {
            EXPECT_EQ(played[3].wipe[0], 63);
            EXPECT_EQ(played[4].wipe[0], 0);
        }
    }
}

TEST_F(PictureChecksTest, FramesTheOutputMissedMoveTheExpectedEdgeOn) {
    OpenedForTest opened = Open(SmallProgressive());
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), opened.control.Entry());
    playout.sendPacket = false;
    const std::uint64_t base = opened.control.Position() + 1;
    // Frames 0, 1 and 4 arrive; 2 and 3 do not (a playout that dropped them).
    for (std::int64_t n : {0, 1, 4}) ASSERT_EQ(playout.SendFrame(base + static_cast<std::uint64_t>(n), n), S_OK);
    // The clock stands at base - 1, so five ticks end on base + 4. Frame 4 plays three positions
    // after frame 1, and its wipe of 4 is 1 + 3: the expected edge moves by the positions passed,
    // not by the frames played.
    opened.control.Step(5);
    const Statistics stats = opened.control.Stats();
    EXPECT_EQ(stats.framesMissing, 2u);
    EXPECT_EQ(stats.wipeJumps, 0u);
}

// One frame of pictures the test makes up.
struct Pictures {
    // An empty vector means that this picture is not sent.
    std::vector<std::uint8_t> first;   // frame, or field sent first
    std::vector<std::uint8_t> second;  // second field (interlaced)
    // Field number for the put of `first`; `second` goes out as 1 - firstField. Progressive
    // pictures ignore it.
    std::int32_t firstField = 0;
};

class PictureFaultTest : public VirtualOutputTest {
protected:
    // Plays a correct frame 0 and then `next` as frame 1; returns the stats.
    Statistics PlayAfterCorrectFrame(bool interlaced, const Pictures& next) {
        OutputEntry entry = interlaced ? SmallInterlaced() : SmallProgressive();
        OpenedForTest opened = Open(entry);
        EXPECT_TRUE(opened.video);
        // ASSERT needs a function returning void, so this one leaves by hand before the null
        // output is used.
        if (!opened.video) return {};
        TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
        playout.sendPacket = false;
        const std::uint64_t base = opened.control.Position() + 1;
        // The reference for the advance: frame 0 shows wipe 0, or 0 and 1 as fields, so a correct
        // successor shows 1, or 2 and 3.
        EXPECT_EQ(playout.SendFrame(base, 0), S_OK);
        // Built call by call instead of through SendFrame, so that pictures can be wrong or absent
        // in a frame that is still committed.
        EXPECT_EQ(opened.video->BeginFrame(base + 1, 0), S_OK);
        const std::int32_t pitch = 128;
        if (!interlaced) {
            if (!next.first.empty())
                opened.video->PutVideoFrame(next.first.data(), static_cast<std::int32_t>(next.first.size()), pitch, 2);
        } else {
            if (!next.first.empty())
                opened.video->PutVideoField(next.first.data(), static_cast<std::int32_t>(next.first.size()), pitch, 2,
                                            next.firstField);
            if (!next.second.empty())
                opened.video->PutVideoField(next.second.data(), static_cast<std::int32_t>(next.second.size()), pitch,
                                            2, 1 - next.firstField);
        }
        EXPECT_EQ(opened.video->EndFrame(), S_OK);
        opened.control.Step(2);
        // The put results above are not checked singly. A refused put would leave the frame short
        // of a picture and could pass for the fault under test.
        EXPECT_EQ(opened.control.Stats().rejectedPuts, 0u);
        return opened.control.Stats();
    }
};

TEST_F(PictureFaultTest, BrokenPicturesAreFlagged) {
    auto progressive = [](std::int32_t position) { return WipePicture(64, 8, position, 2); };
    auto field = [](std::int32_t position) { return WipePicture(64, 5, position, 2); };

    Pictures unequalLines{progressive(1), {}, 0};
    // Odd bytes are luma and even bytes colour difference, so byte 41 of a line is the luma of
    // pixel 20.
    unequalLines.first[3 * 128 + 41] = 0x10;  // line 3 has a black pixel where line 0 is white
    Pictures colouredPixel{progressive(1), {}, 0};
    // Byte 20 is a colour-difference sample, one step off the neutral 0x80. Changing all 8 lines
    // alike keeps them equal, so the unequal-lines check cannot be what flags it; the next two
    // pictures do the same.
    for (int line = 0; line < 8; ++line) colouredPixel.first[line * 128 + 20] = 0x81;
    Pictures blackRightOfEdge{progressive(1), {}, 0};
    for (int line = 0; line < 8; ++line) blackRightOfEdge.first[line * 128 + 2 * 40 + 1] = 0x10;
    Pictures greyLuma{progressive(1), {}, 0};
    for (int line = 0; line < 8; ++line) greyLuma.first[line * 128 + 1] = 0x80;

    struct Row {
        const char* what;
        bool interlaced;
        Pictures next;
        std::uint64_t pictureFaults, wipeJumps, fieldOrderFaults, framesWithoutPicture;
    };
    // Each broken row raises one counter and leaves the other three at zero. In the wrong-order
    // row field 0 still holds 2 and field 1 holds 3, as in the correct row; the puts alone are
    // swapped, hence an order fault but no jump.
    const Row rows[] = {
        //                                                         faults jumps order short
        {"correct next frame", false, {progressive(1), {}, 0},         0, 0, 0, 0},
        {"unequal lines", false, unequalLines,                         1, 0, 0, 0},
        {"colour difference not neutral", false, colouredPixel,        1, 0, 0, 0},
        {"black right of the edge", false, blackRightOfEdge,           1, 0, 0, 0},
        {"luma neither black nor white", false, greyLuma,              1, 0, 0, 0},
        {"edge moved by two", false, {progressive(2), {}, 0},          0, 1, 0, 0},
        {"edge stood still", false, {progressive(0), {}, 0},           0, 1, 0, 0},
        {"no picture", false, {},                                      0, 0, 0, 1},
        {"correct fields", true, {field(2), field(3), 0},              0, 0, 0, 0},
        {"second field not one further", true, {field(2), field(5), 0}, 0, 1, 0, 0},
        {"fields in the wrong order", true, {field(3), field(2), 1},   0, 0, 1, 0},
        {"one field missing", true, {field(2), {}, 0},                 0, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Statistics stats = PlayAfterCorrectFrame(row.interlaced, row.next);
        EXPECT_EQ(stats.framesPlayed, 2u);
        EXPECT_EQ(stats.pictureFaults, row.pictureFaults);
        EXPECT_EQ(stats.wipeJumps, row.wipeJumps);
        EXPECT_EQ(stats.fieldOrderFaults, row.fieldOrderFaults);
        EXPECT_EQ(stats.framesWithoutPicture, row.framesWithoutPicture);
    }
}

TEST_F(PictureChecksTest, APutTakesThePictureAsItWasWhenTheCallReturned) {
    OpenedForTest opened = Open(SmallProgressive());
    const std::uint64_t position = opened.control.Position() + 1;
    std::vector<std::uint8_t> buffer = WipePicture(64, 8, 0, 2);
    ASSERT_EQ(opened.video->BeginFrame(position, 0), S_OK);
    ASSERT_EQ(opened.video->PutVideoFrame(buffer.data(), 1024, 128, 2), S_OK);
    // 0x55 is not a neutral colour difference, so an output that kept the pointer instead of the
    // bytes would find this picture faulty when it plays.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0x55});  // the caller reuses its buffer at once
    ASSERT_EQ(opened.video->EndFrame(), S_OK);
    opened.control.Step();
    const auto played = opened.control.PlayedFrames();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].pictureOk);
    EXPECT_EQ(played[0].wipe[0], 0);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
