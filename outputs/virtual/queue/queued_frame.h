// What a frame holds from BeginFrame until it is played: what the put calls
// found in their data (the data itself only while the capture wants it).
#pragma once

#include <cstdint>
#include <vector>

#include "outputs/common/signal_readers/tone_reading.h"
#include "outputs/common/signal_readers/wipe_reading.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

using signal_readers::ToneReading;
using signal_readers::WipeReading;

struct TakenPicture {
    bool present = false;
    std::int32_t format = 0;
    WipeReading wipe;
    std::vector<std::uint8_t> pixels;  // a copy for the capture, else empty
};

struct QueuedFrame {
    std::uint64_t position = 0;
    // Progressive: [0] is the frame. Interlaced: [f] is field f.
    TakenPicture pictures[2];
    std::int32_t firstFieldSent = -1;  // field of the first PutVideoField call
    ToneReading tone;
    std::uint32_t audioPuts = 0;
    std::vector<std::uint8_t> audio;   // a copy for the capture, else empty
    std::vector<AncPacketRecord> packets;
    std::uint32_t vbiLinesWithoutPacket = 0;

    // Empties the frame for `newPosition`, keeping the buffers' room.
    void Clear(std::uint64_t newPosition) {
        position = newPosition;
        for (TakenPicture& picture : pictures) {
            picture.present = false;
            picture.format = 0;
            picture.wipe = {};
            picture.pixels.clear();
        }
        firstFieldSent = -1;
        tone = {};
        audioPuts = 0;
        audio.clear();
        packets.clear();
        vbiLinesWithoutPacket = 0;
    }
};

}  // namespace kestrum::virtual_output
