// The virtual output's own capture files as an input: BASE.y4m (4:2:2
// pictures, "C422" or "C422p16", interlaced ones woven), BASE.wav (16-bit
// PCM) and BASE.anc.txt (one line a keep-alive played, and one a frame the
// output missed or the capture dropped). The wipe is read off every picture,
// the tone followed through the whole file, and the keep-alives counted by
// their frame positions. There are no arrival times: the network checks do
// not apply.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "analyze/streams/stream_result.h"

namespace kestrum::analyze {

// 0 with one result a file found (at least one must be), or 1 and `why`
// (a file that is not a regular one, is empty, or holds no picture or no
// sample, as a full disk leaves it). `stop` ends the reading early, with the
// results so far.
int AnalyzeCaptureFiles(const std::string& basePath, std::vector<StreamResult>& out, std::string& why,
                        const std::atomic<bool>& stop);

}  // namespace kestrum::analyze
