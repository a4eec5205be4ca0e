// Offload datagrams: a sender using UDP segmentation offload (GSO) hands the
// kernel several RTP packets as one datagram, and a receiver's GRO joins
// them again; a capture taken on that host sees the joined datagram. Every
// segment but the last has one size, the last is not longer, and each
// starts with an RTP header of the same stream (version 2, payload type,
// SSRC) whose sequence number follows the one before.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analyze/input/stream_description.h"

namespace kestrum::analyze {

// The segments of `payload`, a UDP payload of a stream of `essence` whose
// packets are at most `maxUdpBytes`, when it is an offload datagram (two
// segments or more, all of them as above); false and `segments` empty
// otherwise, when the datagram is taken as it is. The segment size is the
// first packet's own for video (its RFC 4175 headers give it); for audio
// and ancillary data, whose packets do not state their length, a datagram
// above `maxUdpBytes` is searched for the second header.
bool SplitOffloadDatagram(std::span<const std::uint8_t> payload, Essence essence, std::uint32_t maxUdpBytes,
                          std::vector<std::span<const std::uint8_t>>& segments);

}  // namespace kestrum::analyze
