// The far-end analyser on 1080p60 10-bit video, on one core: ten seconds of
// stream (600 pictures of 4320 packets, the wipe moving one pixel a picture,
// packets paced as a narrow sender paces them) through the analysis, and the
// capture reader on one second of it held as a pcap file in memory.
// Reports how many times faster than real time each runs; the goal is at
// least 2 for the two together.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "analyze/input/packet_source.h"
#include "analyze/input/sdp_reader.h"
#include "analyze/session.h"
#include "tests/analyze/capture_maker.h"

namespace {

using namespace kestrum::analyze;
using kestrum::analyze_test::RtpHeader;
using kestrum::analyze_test::UdpFrame;
using kestrum::analyze_test::WipeRow;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::uint32_t kPacketsPerRow = 4;  // 4800 bytes a row, 1200 a packet
constexpr std::uint32_t kRowBytes = kWidth / 2 * 5;
constexpr std::uint32_t kSegmentBytes = kRowBytes / kPacketsPerRow;
constexpr double kFrameS = 1.0 / 60;
constexpr std::int64_t kStartTaiS = 1797000000;

StreamDescription Video() {
    StreamDescription d;
    std::string why;
    ReadSdp("c=IN IP4 239.1.1.1\nm=video 5004 RTP/AVP 96\na=rtpmap:96 raw/90000\n"
            "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; exactframerate=60; depth=10; TP=2110TPN\n",
            d, why);
    return d;
}

// The RTP packets of picture p, one after another in `packets` (each
// kPacketBytes long).
constexpr std::size_t kPacketBytes = 12 + 2 + 6 + kSegmentBytes;
void BuildPicture(std::uint32_t p, std::uint16_t& sequence, std::vector<std::uint8_t>& packets) {
    packets.resize(kPacketBytes * kHeight * kPacketsPerRow);
    const std::vector<std::uint8_t> row = WipeRow(kWidth, 10, p % kWidth);
    const auto timestamp = static_cast<std::uint32_t>((kStartTaiS * 60 + p) * 1500);
    std::uint8_t* at = packets.data();
    for (std::uint32_t r = 0; r < kHeight; ++r) {
        for (std::uint32_t k = 0; k < kPacketsPerRow; ++k, at += kPacketBytes) {
            const bool last = r + 1 == kHeight && k + 1 == kPacketsPerRow;
            const std::vector<std::uint8_t> header = RtpHeader(96, last, sequence++, timestamp);
            std::memcpy(at, header.data(), 12);
            const std::uint32_t offset = k * kSegmentBytes / 5 * 2;
            const std::uint8_t srd[8] = {0, 0, kSegmentBytes >> 8, kSegmentBytes & 0xFF, static_cast<std::uint8_t>(r >> 8),
                                         static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(offset >> 8),
                                         static_cast<std::uint8_t>(offset)};
            std::memcpy(at + 12, srd, 8);
            std::memcpy(at + 20, row.data() + k * kSegmentBytes, kSegmentBytes);
        }
    }
}

void BM_AnalyseTenSeconds1080p60TenBit(benchmark::State& state) {
    const StreamDescription video = Video();
    const double trsS = kFrameS * 1080.0 / 1125.0 / (kHeight * kPacketsPerRow);
    const double troS = 43.0 / 1125.0 * kFrameS;
    std::vector<std::uint8_t> packets;
    double analysedS = 0;
    for (auto _ : state) {
        Session session({video}, 37000000000);
        std::uint16_t sequence = 0;
        for (std::uint32_t p = 0; p < 600; ++p) {
            state.PauseTiming();
            BuildPicture(p, sequence, packets);
            state.ResumeTiming();
            Datagram datagram;
            datagram.destination = 0xEF010101;
            datagram.port = 5004;
            for (std::uint32_t i = 0; i < kHeight * kPacketsPerRow; ++i) {
                datagram.arrivalUtcNs =
                    (kStartTaiS - 37) * 1000000000 + static_cast<std::int64_t>((p * kFrameS + troS + i * trsS) * 1e9);
                datagram.payload = std::span<const std::uint8_t>(packets.data() + i * kPacketBytes, kPacketBytes);
                session.Datagram(datagram);
            }
        }
        session.Finish();
        benchmark::DoNotOptimize(session.FaultCount());
        if (session.FaultCount() != 0) state.SkipWithError("the clean stream was found faulty");
        analysedS += 10.0;
    }
    state.counters["realtime_ratio"] =
        benchmark::Counter(analysedS, benchmark::Counter::kIsRate);  // stream seconds a second
}
BENCHMARK(BM_AnalyseTenSeconds1080p60TenBit)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ReadOneSecondOfCapture(benchmark::State& state) {
    // One second of the stream as a classic pcap file in memory.
    std::vector<std::uint8_t> file{0x4D, 0x3C, 0xB2, 0xA1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
    std::vector<std::uint8_t> packets;
    std::uint16_t sequence = 0;
    BuildPicture(0, sequence, packets);
    const std::vector<std::uint8_t> frame =
        UdpFrame(0xEF010101, 5004, std::vector<std::uint8_t>(packets.begin(), packets.begin() + kPacketBytes));
    for (std::uint32_t i = 0; i < 60 * kHeight * kPacketsPerRow; ++i) {
        const std::uint32_t record[4] = {static_cast<std::uint32_t>(kStartTaiS), i, static_cast<std::uint32_t>(frame.size()),
                                         static_cast<std::uint32_t>(frame.size())};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
        file.insert(file.end(), bytes, bytes + sizeof record);
        file.insert(file.end(), frame.begin(), frame.end());
    }
    double readS = 0;
    for (auto _ : state) {
        PacketSource source;
        std::string why;
        if (source.OpenMemory(file, why) != 0) state.SkipWithError(why.c_str());
        Datagram datagram;
        std::uint64_t count = 0;
        while (source.Next(datagram, why) == ReadResult::kDatagram) ++count;
        benchmark::DoNotOptimize(count);
        readS += 1.0;
    }
    state.counters["realtime_ratio"] = benchmark::Counter(readS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadOneSecondOfCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
