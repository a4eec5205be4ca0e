// Fuzzes the analyser's SDP reader, and the streams it describes set up and
// fed one packet each.
//
// Input: the text of an SDP file, unchanged.
// Invariants:
//   - nothing reads past the end or crashes (AddressSanitizer, UBSan);
//   - a description it accepts has one or two paths, each a raster the
//     analysis can hold (even width, whole fields, at most 7680 x 4320 at 8
//     or 10 bits) or audio of 1 to 64 channels;
//   - what it says (the reason, the mids) holds no control character;
//   - a session of the streams takes a packet for each and reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyze/input/sdp_reader.h"
#include "analyze/report/text_report.h"
#include "analyze/session.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace kestrum::analyze;

bool Printable(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// The RTP packet a stream's first packet could be: row 0 of a picture.
std::vector<std::uint8_t> FirstPacket(const StreamDescription& d) {
    std::vector<std::uint8_t> p{0x80, static_cast<std::uint8_t>(d.payloadType | 0x80), 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    if (d.essence == Essence::kVideo) {
        const std::uint32_t bytes = d.width / 2 * (d.depth == 10 ? 5 : 4);
        const std::uint32_t length = bytes < 1200 ? bytes : 1200;
        p.insert(p.end(), {0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0, 0, 0});
        p.resize(p.size() + length, 0x80);
    } else {
        p.resize(p.size() + 48 * std::size_t{d.channels} * 3, 0);
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<StreamDescription> paths;
    std::string why;
    if (ReadSdpPaths(text, paths, why) != 0) {
        FUZZ_CHECK(!why.empty() && Printable(why));
        return 0;
    }
    FUZZ_CHECK(!paths.empty() && paths.size() <= kMostPaths);
    for (const StreamDescription& d : paths) {
        FUZZ_CHECK(Printable(d.mid));
        if (d.essence == Essence::kVideo) {
            FUZZ_CHECK(d.width >= 2 && d.width % 2 == 0 && d.width <= 7680 && d.height >= 1 && d.height <= 4320);
            FUZZ_CHECK(!d.interlaced || d.height % 2 == 0);
            FUZZ_CHECK(d.depth == 8 || d.depth == 10);
            FUZZ_CHECK(AnalysisBytes(d) <= kMostAnalysisBytes);
        } else if (d.essence == Essence::kAudio) {
            FUZZ_CHECK(d.channels >= 1 && d.channels <= 64);
        }
    }
    // Large rasters are set up by the tests; here the small ones, fast.
    for (const StreamDescription& d : paths)
        if (AnalysisBytes(d) > (1u << 20)) return 0;
    Session session(paths, 37000000000);
    for (const StreamDescription& d : paths) {
        const std::vector<std::uint8_t> packet = FirstPacket(d);
        Datagram datagram;
        datagram.destination = d.destination;
        datagram.port = d.port;
        datagram.arrivalUtcNs = 1797000000000000000;
        datagram.payload = packet;
        datagram.wireBytes = packet.size();
        session.Datagram(datagram);
    }
    session.Finish();
    FUZZ_CHECK(session.Totals().matched >= 1);
    FUZZ_CHECK(!TextReport(session, "fuzz").empty());
    return 0;
}
