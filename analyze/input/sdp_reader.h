// Reads the session descriptions (RFC 4566) of ST 2110 streams: the
// connection address, the media line's port and payload type, the rtpmap
// (raw, L24/L16, smpte291) and the format parameters the analyser needs.
// A description of one stream on two paths (SMPTE ST 2022-7: a=group:DUP,
// one media section a path with its own connection line and a=mid) gives
// one stream a path, so each path is judged on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyze/input/stream_description.h"

namespace kestrum::analyze {

// 0 and `out` holding one description a path (one for a plain
// description); otherwise `why` says what is missing or wrong.
int ReadSdpPaths(std::string_view text, std::vector<StreamDescription>& out, std::string& why);
// The same for a description of one path only.
int ReadSdp(std::string_view text, StreamDescription& out, std::string& why);

// The paths a duplicate group may have (ST 2022-7 sends a stream on two).
inline constexpr std::size_t kMostPaths = 2;
// The memory the analysis of a described stream holds (a video stream its
// picture), so that what the SDP files ask for is refused before it is
// allocated when it is more than an analysis may take.
std::uint64_t AnalysisBytes(const StreamDescription& d);
inline constexpr std::uint64_t kMostAnalysisBytes = std::uint64_t{1} << 30;

}  // namespace kestrum::analyze
