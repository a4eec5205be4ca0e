// A text log of the ancillary packets played: one line a packet.
#pragma once

#include <cstdint>
#include <string>

#include "outputs/virtual/capture/file_handle.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

// "position 1000123 field 1 line 16 form 10-bit-hd message 3
//  time 2024-05-17 12:34:56.123456 UTC checks ok" (on one line); the checks
// name what failed, comma-separated, instead of "ok".
std::string AncLogLine(const AncPacketRecord& packet);

class AncLog {
public:
    bool Open(const std::string& path);
    void Write(const AncPacketRecord& packet);
    void Close() { file_.reset(); }

private:
    FileHandle file_;
};

}  // namespace kestrum::virtual_output
