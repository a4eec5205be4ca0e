// The pictures of one frame in the order they are handed to the output: one
// for a progressive frame; for an interlaced one two fields, the field filled
// first first. Each carries the wipe edge and the keep-alive picture number
// that belong to it, so the video and the VBI senders of a frame work from
// one list.
#pragma once

#include <array>
#include <cstdint>

namespace kestrum::signal {

struct FramePicture {
    // The field it is sent as (0 or 1). A progressive frame's picture is sent
    // whole; its VBI line goes out as field 1.
    std::int32_t field;
    std::int32_t wipePosition;
    std::int32_t pictureNumber;  // for the keep-alive cadence
};

struct FramePictures {
    std::array<FramePicture, 2> pictures;
    std::int32_t count;  // 1 progressive, 2 interlaced

    const FramePicture* begin() const { return pictures.data(); }
    const FramePicture* end() const { return pictures.data() + count; }
};

// firstFieldIsOne: which field an interlaced frame fills first (the output's
// field order); ignored when progressive.
FramePictures PicturesOfFrame(std::int64_t frameCounter, std::int32_t width, bool progressive, bool firstFieldIsOne);

}  // namespace kestrum::signal
