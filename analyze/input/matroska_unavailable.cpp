// A build without GStreamer cannot read Matroska files: they are refused
// with one line.
#include "analyze/input/matroska_file.h"

namespace kestrum::analyze {

int AnalyzeMatroskaFile(const std::string& path, std::vector<StreamResult>& out, std::string& why,
                        const std::atomic<bool>&) {
    out.clear();
    why = path + ": this build reads no Matroska files (built without GStreamer)";
    return 1;
}

}  // namespace kestrum::analyze
