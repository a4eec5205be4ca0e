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

// What the status line says went wrong when the output gave no reason of
// its own.
inline const char16_t* StartResultText(std::int32_t result) {
    switch (result) {
        case kNoOutputSelected: return u"no output is selected";
        case kNoVideoOutput: return u"the output could not be opened";
        case kNoVideoFormat: return u"the output gave no video format";
        case kUnusablePicture: return u"the output's picture format cannot be used";
        case kNoAudioFormat: return u"the output gave no audio format";
        case kOutOfMemory: return u"not enough memory";
        case kNoPosition: return u"the output gave no position";
        case kNoWorker: return u"the worker thread could not be started";
        default: return u"it did not start";
    }
}

}  // namespace kestrum::playout
