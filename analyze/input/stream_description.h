// One stream to analyse, as its session description (SDP) describes it.
#pragma once

#include <cstdint>
#include <string>

#include "analyze/core/st2110_21.h"

namespace kestrum::analyze {

enum class Essence { kVideo, kAudio, kAncillary };

struct StreamDescription {
    Essence essence = Essence::kVideo;
    std::string name;               // the SDP file's name (and path), for the reports
    std::string mid;                // the path's a=mid in a duplicate group; empty otherwise
    std::uint32_t destination = 0;  // IPv4, host order
    std::uint16_t port = 0;
    std::uint8_t payloadType = 0;
    std::uint32_t clockRate = 90000;
    std::uint32_t maxUdpBytes = 1460;  // ST 2110-10's standard UDP size limit
    std::string refClock;              // a=ts-refclk ("ptp=IEEE1588-2008:...", "localmac=..."); empty: none

    // Video (RFC 4175, SMPTE ST 2110-20): frames per second as a fraction.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 10;
    bool interlaced = false;
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 1;
    bool typeDeclared = false;
    SenderType declaredType = SenderType::kNarrow;
    double troS = -1.0;  // from TROFF; below 0: the default

    // Audio (SMPTE ST 2110-30): linear PCM, big-endian.
    std::uint32_t channels = 0;
    std::uint32_t sampleBits = 24;
};

}  // namespace kestrum::analyze
