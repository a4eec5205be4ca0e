// The GStreamer output's Matroska file (sink=file) as an input: raw 8-bit
// UYVY pictures and 16-bit PCM, no ancillary data. Read through GStreamer's
// own demuxer, one track at a time, and judged by position like the virtual
// output's capture files: the wipe of every picture, the tone through the
// file, and the tone's phase where each frame's audio begins. The black and
// the silence the output plays before the first frame and after the last
// are its start-up and end gaps, not faults; amid the signal they are a
// frame the output missed.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "analyze/streams/stream_result.h"

namespace kestrum::analyze {

// 0 with one result a track found (at least one must be), or 1 and `why`
// (not Matroska, damaged, a track that is not raw, or GStreamer missing).
// A file its writer did not finish (after a pipeline error) is judged as
// far as it goes and has a `file-incomplete` fault. `stop` ends the reading
// early, with the results so far.
int AnalyzeMatroskaFile(const std::string& path, std::vector<StreamResult>& out, std::string& why,
                        const std::atomic<bool>& stop);

}  // namespace kestrum::analyze
