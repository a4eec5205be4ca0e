// The pictures of one frame, in the order they go out, with the wipe edge
// and the keep-alive picture number of each: the one list both the video and
// the VBI senders follow.
#include <gtest/gtest.h>

#include <vector>

#include "signal/frame_pictures.h"

namespace kestrum::signal {
namespace {

struct Expected {
    std::int32_t field;
    std::int32_t wipePosition;
    std::int32_t pictureNumber;
};

TEST(FramePicturesTest, OneFrameOrTwoFieldsInTheOutputsFieldOrder) {
    struct Case {
        const char* label;
        std::int64_t frameCounter;
        std::int32_t width;
        bool progressive;
        bool firstFieldIsOne;
        std::vector<Expected> pictures;
    } const cases[] = {
        //                                  counter  width  prog.  first=1   {field, wipe, picture number}
        {"progressive, first frame",          0,     64,   true,  false, {{1, 0, 0}}},
        {"progressive, edge wraps at width",  65,    64,   true,  true,  {{1, 1, 65}}},
        {"progressive, packet frame",         1000,  1920, true,  false, {{1, 1000, 1000}}},
        {"interlaced, field 0 first",         3,     64,   false, false, {{0, 6, 6}, {1, 7, 7}}},
        {"interlaced, field 1 first",         3,     64,   false, true,  {{1, 6, 6}, {0, 7, 7}}},
        // The first field of frame 500 is picture 1000: its packet goes out
        // on the field filled first, whichever that is.
        {"interlaced, packet on first field", 500,   1920, false, true,  {{1, 1000, 1000}, {0, 1001, 1001}}},
        {"interlaced, edge wraps at half",    33,    64,   false, false, {{0, 2, 66}, {1, 3, 67}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FramePictures pictures = PicturesOfFrame(c.frameCounter, c.width, c.progressive, c.firstFieldIsOne);
        ASSERT_EQ(pictures.count, static_cast<std::int32_t>(c.pictures.size()));
        std::size_t i = 0;
        for (const FramePicture& picture : pictures) {
            EXPECT_EQ(picture.field, c.pictures[i].field) << i;
            EXPECT_EQ(picture.wipePosition, c.pictures[i].wipePosition) << i;
            EXPECT_EQ(picture.pictureNumber, c.pictures[i].pictureNumber) << i;
            ++i;
        }
    }
}

}  // namespace
}  // namespace kestrum::signal
