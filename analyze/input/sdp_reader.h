// Reads the session descriptions (RFC 4566) of ST 2110 streams: the
// connection address, the media line's port and payload type, the rtpmap
// (raw, L24/L16, smpte291) and the format parameters the analyser needs.
#pragma once

#include <string>
#include <string_view>

#include "analyze/input/stream_description.h"

namespace kestrum::analyze {

// 0 and `out` filled; otherwise `why` says what is missing or wrong.
int ReadSdp(std::string_view text, StreamDescription& out, std::string& why);

}  // namespace kestrum::analyze
