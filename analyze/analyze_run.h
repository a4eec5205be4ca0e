// The program's work behind its command line, callable from the tests:
// read the SDP files, read the capture (a file, or an interface until
// stopped), write the reports. Returns the exit status: 0 clean, 1 faults
// found, 2 the input cannot be used (`out` then holds one line saying why).
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "analyze/core/st2110_21.h"

namespace kestrum::analyze {

struct RunOptions {
    std::string capture;             // file, or the interface when live
    std::string captureFiles;        // the virtual output's capture files: their path without extension
    std::string matroska;            // the GStreamer output's Matroska file (a capture named *.mkv)
    bool live = false;
    std::vector<std::string> sdpFiles;
    bool json = false;
    std::string htmlPath;            // empty: no HTML report
    double taiOffsetS = 37;          // TAI minus UTC of the capture clock
    double liveSeconds = 0;          // stop a live capture after this long; 0: at Ctrl+C
    bool help = false;               // --help or -h: the usage, nothing analysed
    bool version = false;            // --version
    ReadSchedule receiver = ReadSchedule::kAuto;  // where the ST 2110-21 receiver reads from
};

// The usage text --help prints, and the version line --version prints.
std::string UsageText();
std::string VersionText();

// 0 and `options` filled, or 2 and `why`.
int ParseArguments(const std::vector<std::string>& arguments, RunOptions& options, std::string& why);

// `stop` ends the reading in every mode (Ctrl+C and SIGTERM set it); what
// was read until then is judged and reported. Progress lines go to `progress`
// when it is not null.
int Run(const RunOptions& options, std::string& out, const std::atomic<bool>& stop, std::FILE* progress);

}  // namespace kestrum::analyze
