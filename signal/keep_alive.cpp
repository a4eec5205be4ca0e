#include "signal/keep_alive.h"

#include "signal/floor_mod.h"

namespace kestrum::signal {
namespace {

constexpr std::int32_t kPicturesPerPacket = 1000;
constexpr std::int64_t kPicturesPerMessageWrap = kPicturesPerPacket * 256;

}  // namespace

bool IsKeepAlivePicture(std::int32_t pictureNumber) {
    return pictureNumber % kPicturesPerPacket == 0;
}

std::uint8_t KeepAliveMessageNumber(std::int32_t pictureNumber) {
    return static_cast<std::uint8_t>(pictureNumber / kPicturesPerPacket);
}

std::int32_t KeepAlivePictureNumber(std::int64_t frameCounter, bool interlaced, int fieldCall) {
    if (!interlaced) {
        return static_cast<std::int32_t>(FloorMod(frameCounter, kPicturesPerMessageWrap));
    }
    const std::int64_t frameInWrap = FloorMod(frameCounter, kPicturesPerMessageWrap / 2);
    return static_cast<std::int32_t>(2 * frameInWrap + (fieldCall != 0 ? 1 : 0));
}

}  // namespace kestrum::signal
