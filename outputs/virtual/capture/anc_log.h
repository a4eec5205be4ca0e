// A text log of the ancillary packets played, one line a packet, with a line
// for each frame the files hold no picture of their own for. Every line goes
// to the file as it is written, so an interrupted capture keeps them all.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "outputs/virtual/capture/capture_file.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

// "position 1000123 field 1 line 16 form 10-bit-hd message 3
//  time 2024-05-17 12:34:56.123456 UTC checks ok" (on one line); the checks
// name what failed, comma-separated, instead of "ok".
std::string AncLogLine(const AncPacketRecord& packet);

class AncLog {
public:
    void Start(CaptureFile file) { file_ = std::move(file); }
    // 0 or the system's error number.
    int Write(const AncPacketRecord& packet) { return WriteLine(AncLogLine(packet)); }
    int WriteLine(const std::string& line);
    int TruncateTo(std::uint64_t size) { return file_.TruncateTo(size); }
    void Close() { file_.Close(); }

    std::uint64_t Size() const { return file_.Size(); }
    const std::string& Path() const { return file_.Path(); }

private:
    CaptureFile file_;
};

}  // namespace kestrum::virtual_output
