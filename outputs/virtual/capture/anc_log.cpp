#include "outputs/virtual/capture/anc_log.h"

#include "outputs/virtual/capture/utc_text.h"

namespace kestrum::virtual_output {

std::string AncLogLine(const AncPacketRecord& packet) {
    std::string checks;
    auto fail = [&checks](const char* what) {
        if (!checks.empty()) checks += ',';
        checks += what;
    };
    if (!packet.complete) fail("incomplete");
    if (packet.complete && !packet.containerOk) fail("container");
    if (packet.complete && !packet.parityOk) fail("parity");
    if (packet.complete && !packet.checksumOk) fail("checksum");
    if (packet.complete && !packet.IdentifiersOk()) fail("identifiers");
    if (packet.complete && !packet.MessageOk()) fail("message");
    if (checks.empty()) checks = "ok";

    const char* form = packet.format == kVbiFormat8Bit ? (packet.hd ? "8-bit-hd" : "8-bit-sd")
                                                       : (packet.hd ? "10-bit-hd" : "10-bit-sd");
    return "position " + std::to_string(packet.position) + " field " + std::to_string(packet.field) + " line " +
           std::to_string(packet.line) + " form " + form + " message " + std::to_string(packet.messageNumber) +
           " time " + UtcText(packet.seconds, packet.microseconds) + " UTC checks " + checks;
}

int AncLog::WriteLine(const std::string& line) {
    if (!file_.IsOpen()) return 0;  // no log asked for
    const std::string withEnd = line + "\n";
    return file_.Write(withEnd.data(), withEnd.size());
}

}  // namespace kestrum::virtual_output
