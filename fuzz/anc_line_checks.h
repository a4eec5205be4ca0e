// The virtual output's VBI line reader and packet decoder on lines as
// PutVbiLine receives them: raw fuzzed lines against the reference reading,
// and lines built by the program's own keep-alive line builders against the
// image they were built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "outputs/virtual/virtual_device.h"
#include "signal/anc_packet.h"

namespace kestrum::fuzz {

struct LinePlace {
    std::int32_t field = 0;
    std::int32_t line = 0;
};

// Decodes `sizeBytes` bytes at `data` (a buffer of exactly that size) and
// checks the record against ReferenceDecode and the rules any record keeps.
std::optional<virtual_output::AncPacketRecord> CheckDecodeLine(const std::uint8_t* data, std::size_t sizeBytes,
                                                               std::int32_t vbiFormat, bool hd, LinePlace place);

// Builds the keep-alive line of `image` with BuildAliveLine8 or 10 and checks
// that the decoder finds exactly the packet the builder wrote.
void CheckBuiltLine(const signal::AncImage& image, std::int32_t vbiWidth, bool tenBit, bool hd, LinePlace place);

// The same for the image of a keep-alive message: wherever the builder
// writes the packet it decodes as valid, with the message's number and time.
void CheckBuiltMessage(std::uint8_t messageNumber, std::uint64_t utcTicks1601, std::int32_t vbiWidth, bool tenBit,
                       bool hd, LinePlace place);

}  // namespace kestrum::fuzz
