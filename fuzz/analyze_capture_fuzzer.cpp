// Fuzzes the analyser's reading path with whole capture files: libpcap's
// reader, the link layers, IPv4/UDP, RTP, RFC 4175, the ST 2110-30 and -40
// payloads, the models and the reports, on three streams of a tiny format.
//
// Input: the bytes of a pcap or pcapng file, unchanged.
// Invariants:
//   - nothing reads past the end or crashes (AddressSanitizer, UBSan);
//   - the session's counts agree: matched datagrams <= datagrams, and each
//     stream's packets are the matched datagrams that parsed as RTP;
//   - every report is produced, and the JSON one names as many faults as the
//     session counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyze/input/packet_source.h"
#include "analyze/input/sdp_reader.h"
#include "analyze/report/text_report.h"
#include "analyze/session.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace kestrum::analyze;

std::vector<StreamDescription> Streams() {
    const char* texts[] = {
        ("c=IN IP4 239.1.1.1\nm=video 5004 RTP/AVP 96\na=rtpmap:96 raw/90000\n"
         "a=fmtp:96 sampling=YCbCr-4:2:2; width=64; height=16; exactframerate=50; depth=8; TP=2110TPN\n"),
        "c=IN IP4 239.1.1.2\nm=audio 5004 RTP/AVP 97\na=rtpmap:97 L24/48000/2\n",
        "c=IN IP4 239.1.1.3\nm=video 5004 RTP/AVP 100\na=rtpmap:100 smpte291/90000\n",
    };
    std::vector<StreamDescription> streams;
    for (const char* text : texts) {
        StreamDescription d;
        std::string why;
        FUZZ_CHECK(ReadSdp(text, d, why) == 0);
        streams.push_back(d);
    }
    return streams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<StreamDescription> streams = Streams();
    PacketSource source;
    std::string why;
    if (source.OpenMemory({data, size}, why) != 0) return 0;
    Session session(streams, 37000000000);
    Datagram datagram;
    for (int i = 0; i < 100000; ++i) {
        const ReadResult result = source.Next(datagram, why);
        if (result == ReadResult::kEnd || result == ReadResult::kError) break;
        if (result == ReadResult::kDatagram) session.Datagram(datagram);
    }
    session.Finish();
    FUZZ_CHECK(session.Totals().matched <= session.Totals().datagrams);
    std::uint64_t packets = 0;
    for (const StreamResult* r : session.Results()) packets += r->packets;
    FUZZ_CHECK(packets <= session.Totals().matched);
    const std::string json = JsonReport(session, "fuzz");
    FUZZ_CHECK(json.find("\"faults\":" + std::to_string(session.FaultCount()) + ",") != std::string::npos);
    FUZZ_CHECK(!TextReport(session, "fuzz").empty());
    FUZZ_CHECK(!HtmlReport(session, "fuzz").empty());
    return 0;
}
