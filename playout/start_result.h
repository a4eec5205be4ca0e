// Why StartPlayout started nothing.
#pragma once

#include <cstdint>

namespace kestrum::playout {

enum StartResult : std::int32_t {
    kStarted = 0,
    kNoOutputSelected = 1,   // no list object, or no valid selection
    kNoVideoOutput = 2,      // Open gave nothing, or nothing that offers IVideoOutput
    kNoVideoFormat = 3,      // the video format query failed
    kUnusablePicture = 4,    // a picture the wipe cannot be drawn on
    kNoAudioFormat = 5,      // the audio format query failed
    kOutOfMemory = 6,        // a playout buffer could not be allocated
    kNoPosition = 7,         // the output's position could not be read
    kNoWorker = 8,           // the worker thread could not be started
};

}  // namespace kestrum::playout
