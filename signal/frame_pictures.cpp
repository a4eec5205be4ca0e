#include "signal/frame_pictures.h"

#include "signal/keep_alive.h"
#include "signal/wipe_position.h"

namespace kestrum::signal {

FramePictures PicturesOfFrame(std::int64_t frameCounter, std::int32_t width, bool progressive, bool firstFieldIsOne) {
    if (progressive) {
        const FramePicture frame{1, WipePositionProgressive(frameCounter, width),
                                 KeepAlivePictureNumber(frameCounter, false, 0)};
        return {{frame, frame}, 1};
    }
    const std::int32_t firstField = firstFieldIsOne ? 1 : 0;
    const FieldPositions wipe = WipePositionsInterlaced(frameCounter, width);
    return {{FramePicture{firstField, wipe.first, KeepAlivePictureNumber(frameCounter, true, 0)},
             FramePicture{1 - firstField, wipe.second, KeepAlivePictureNumber(frameCounter, true, 1)}},
            2};
}

}  // namespace kestrum::signal
