// Where an output entry sends what it plays, read from the entry's own items
// (see README.md): a preview window with sound, SMPTE ST 2110 streams, a
// Matroska file, or pipeline tails of the user's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"

namespace kestrum::gst_output {

enum class SinkKind { kPreview, kSt2110, kFile, kPipeline };

struct SinkPlan {
    SinkKind kind = SinkKind::kPreview;
    // st2110: destination of the three streams and the MTU of their packets.
    std::string address = "127.0.0.1";
    std::uint16_t videoPort = 5004;
    std::uint16_t audioPort = 5006;
    std::uint16_t ancPort = 5008;
    std::optional<std::uint16_t> sourcePort;  // local port of the video stream (audio +2, ancillary +4)
    std::uint32_t mtu = 1500;
    std::string sdpDirectory = "/tmp/kestrum-sdp";  // one SDP file per stream
    // file
    std::string filePath;
    // preview
    std::string videoSink = "ximagesink";
    std::string audioSink = "pulsesink";
    // pipeline: the tails, read from the files the entry names
    std::string videoTail;
    std::string audioTail;
    // Frames pushed ahead of the position, so the sinks have them in time.
    std::uint32_t lead = 2;
};

// The items an entry may carry besides the common ones.
std::vector<std::string_view> SinkItemKeys();
// The "@" options of the library.
std::vector<std::string_view> LibraryOptionKeys();

// Reads the entry's items over the defaults. Returns an empty string when the
// plan is usable, else one line saying what is wrong.
std::string ReadSinkPlan(const outputs::OutputEntry& entry, SinkPlan& plan);

// The label of a sink kind as the items name it.
const char* SinkName(SinkKind kind);

}  // namespace kestrum::gst_output
