// The ST 2110 output library beside a plain GStreamer sender, format by
// format, at the same format and UDP payload limit (1460 bytes):
//   1. the library, created by class id (KESTRUM_COM_REGISTRY names
//      bin/comreg-st2110), fed a wipe a few frames ahead for `seconds`;
//   2. gst-launch-1.0 videotestsrc ! rtpvrawpay mtu=1460 ! udpsink for as
//      many frames (at most 600), as fast as it goes.
// Both send to the same receiver on 127.0.0.1 (bench/st2110_receiver.h),
// which measures each picture's leaky-bucket peak with the analyser's model.
// CPU is measured per thread: the library's own threads (the send thread)
// and, apart, the feeding thread, whose time is almost all the library's put
// calls packing pictures into pgroups; the pipeline's is its whole process
// (making the test picture, payloading and sending), from wait4. On loopback
// the kernel's receive path runs in the sending thread, the same for both.
//   kestrum_st2110_output_bench [--seconds=N] [FORMAT...]
// FORMAT is an entry of the library without its address, e.g.
// 1080p60,pixels=8 or 2160p50,realtime=10 (10-bit unless pixels=8); without
// any: 1080p60,pixels=8, 1080p60 and 2160p50. Seconds default to 20.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/st2110_receiver.h"
#include "bench/thread_cpu.h"
#include "outputs/st2110/st2110_device.h"
#include "platform/com/com_ptr.h"
#include "playout/output_library.h"

extern char** environ;

namespace {

constexpr std::uint16_t kVideoPort = 5904;
constexpr std::uint16_t kAudioPort = 5906;
constexpr std::uint16_t kAncPort = 5908;

struct Rate {
    std::uint32_t numerator = 0, denominator = 1;
};

Rate RateOf(double framesPerSecond) {
    const double whole = std::round(framesPerSecond);
    if (std::fabs(framesPerSecond - whole) < 1e-6) return {static_cast<std::uint32_t>(whole), 1};
    return {static_cast<std::uint32_t>(std::round(framesPerSecond * 1.001) * 1000), 1001};
}

struct LibraryFigures {
    bool ok = false;
    VideoFormat video{};
    bool progressive = true;
    bool sixteenBit = false;
    std::uint64_t frames = 0;
    double sendMs = 0, feedMs = 0;  // CPU over the run
    kestrum::st2110::Statistics stats;
    kestrum::bench::St2110ReceiverCounts received;
};

std::int64_t CpuOf(const std::vector<kestrum::bench::ThreadId>& threads) {
    std::int64_t total = 0;
    for (kestrum::bench::ThreadId thread : threads) total += std::max<std::int64_t>(0, kestrum::bench::ThreadCpuNs(thread));
    return total;
}

LibraryFigures RunLibrary(const std::string& format, int seconds, kestrum::bench::St2110Receiver& receiver) {
    LibraryFigures figures;
    const std::string entry = format + ",clock=ptp-or-local,address=127.0.0.1,video-port=" +
                              std::to_string(kVideoPort) + ",audio-port=" + std::to_string(kAudioPort) +
                              ",anc-port=" + std::to_string(kAncPort) + ",sdp=/tmp/kestrum-bench-sdp";
    kestrum::st2110::SetConfigurationText(entry);
    ComPtr<IOutputList> list;
    if (CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                         list.ReleaseAndGetVoidAddress()) != S_OK) {
        std::fprintf(stderr, "no output library (KESTRUM_COM_REGISTRY=bin/comreg-st2110?)\n");
        return figures;
    }
    const std::vector<kestrum::bench::ThreadId> before = kestrum::bench::ProcessThreads();
    ComPtr<IUnknown> object;
    ComPtr<IVideoOutput> output;
    if (list->Open(0, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf()) != S_OK ||
        object.As(IID_IVideoOutput, output) != S_OK) {
        std::fprintf(stderr, "%s: output 0 could not be opened\n", format.c_str());
        return figures;
    }
    const std::vector<kestrum::bench::ThreadId> library =
        kestrum::bench::NewThreads(before, kestrum::bench::ProcessThreads());
    const std::vector<kestrum::bench::ThreadId> feeder{static_cast<kestrum::bench::ThreadId>(gettid())};
    const kestrum::st2110::OpenedOutput control = kestrum::st2110::LatestOutput();
    VideoFormat& video = figures.video;
    AudioFormat audio{};
    output->GetVideoFormat(&video);
    output->GetAudioFormat(&audio);
    std::int32_t pixelFormat = kVideoFormat8Bit422, alternative = kVideoFormat8Bit422;
    output->QueryPixelFormat(&pixelFormat, &alternative);
    figures.sixteenBit = pixelFormat == kVideoFormat16Bit;
    figures.progressive = video.progressiveMarkerA < 0.001 && video.progressiveMarkerB < 0.001;
    const Rate rate = RateOf(video.frameRate);
    receiver.Start(rate.numerator, rate.denominator, static_cast<std::uint32_t>(video.height), !figures.progressive);

    const std::int32_t lines = figures.progressive ? video.height : video.height / 2;
    const std::int32_t bytes = figures.sixteenBit ? 4 : 2;
    std::vector<std::uint8_t> picture(std::size_t(video.width) * std::size_t(bytes) * std::size_t(lines), 0x80);
    const auto samples = static_cast<std::size_t>(audio.sampleRate / video.frameRate);
    std::vector<std::uint8_t> silence(samples * std::size_t(audio.channels) * 2);
    const std::uint32_t mask = audio.channels >= 32 ? 0xFFFFFFFFu : (1u << audio.channels) - 1u;

    const kestrum::st2110::Statistics startStats = control.Stats();
    const std::int64_t sendStart = CpuOf(library), feedStart = CpuOf(feeder);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint64_t next = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::uint64_t position = 0;
        output->GetPosition(&position, nullptr);
        for (std::uint64_t target = std::max(next, position + 2); target <= position + 3; ++target) {
            next = target + 1;
            if (output->BeginFrame(target, 0) != S_OK) continue;
            const std::size_t cut = std::size_t(target % std::uint64_t(video.width)) * std::size_t(bytes);
            for (std::int32_t line = 0; line < lines; ++line)
                picture[std::size_t(line) * std::size_t(video.width) * std::size_t(bytes) + cut] ^= 0x40;
            if (figures.progressive) {
                output->PutVideoFrame(picture.data(), std::int32_t(picture.size()), video.width * bytes, pixelFormat);
            } else {
                for (std::int32_t field = 0; field < 2; ++field)
                    output->PutVideoField(picture.data(), std::int32_t(picture.size()), video.width * bytes,
                                          pixelFormat, field);
            }
            if (audio.channels > 0) output->PutAudio(silence.data(), std::int32_t(silence.size()), 0, mask);
            output->EndFrame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    figures.sendMs = static_cast<double>(CpuOf(library) - sendStart) / 1e6;
    figures.feedMs = static_cast<double>(CpuOf(feeder) - feedStart) / 1e6;
    const kestrum::st2110::Statistics stats = control.Stats();
    figures.stats = stats;
    figures.frames = (stats.framesPlayed + stats.framesMissing + stats.framesBeforeFirst + stats.framesSkipped) -
                     (startStats.framesPlayed + startStats.framesMissing + startStats.framesBeforeFirst +
                      startStats.framesSkipped);
    output.Reset();
    object.Reset();
    list.Reset();
    figures.received = receiver.Stop();
    figures.ok = true;
    return figures;
}

// Runs the pipeline as a child of its own and takes that child's CPU time.
double RunPipeline(const LibraryFigures& library, std::uint64_t frames, kestrum::bench::St2110Receiver& receiver,
                   kestrum::bench::St2110ReceiverCounts& received) {
    const VideoFormat& video = library.video;
    const Rate rate = RateOf(video.frameRate);
    const std::string caps = "video/x-raw,format=" + std::string(library.sixteenBit ? "UYVP" : "UYVY") +
                             ",width=" + std::to_string(video.width) + ",height=" + std::to_string(video.height) +
                             ",framerate=" + std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator) +
                             (library.progressive ? "" : ",interlace-mode=interleaved");
    std::vector<std::string> words = {"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=" + std::to_string(frames),
                                      "!", caps, "!", "rtpvrawpay", "mtu=1460", "!", "udpsink", "host=127.0.0.1",
                                      "port=" + std::to_string(kVideoPort), "sync=false"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    receiver.Start(rate.numerator, rate.denominator, static_cast<std::uint32_t>(video.height), !library.progressive);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "gst-launch-1.0 could not be started\n");
        received = receiver.Stop();
        return -1;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    received = receiver.Stop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "gst-launch-1.0 ended with %d\n", status);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    std::vector<std::string> formats;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [--seconds=N] [FORMAT...]\n", argv[0]);
            return 2;
        } else formats.emplace_back(argv[i]);
    }
    if (formats.empty()) formats = {"1080p60,pixels=8", "1080p60", "2160p50"};
    kestrum::bench::St2110Receiver receiver;
    if (!receiver.Open(kVideoPort, kAudioPort, kAncPort)) {
        std::fprintf(stderr, "cannot bind the receiver's ports %u, %u, %u on 127.0.0.1\n", kVideoPort, kAudioPort,
                     kAncPort);
        return 1;
    }
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f, %ld processors, %d s a format\n", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN), seconds);
    std::printf("%-24s | %-10s | %-9s | %-9s | %-26s | %-17s | %-10s | %-22s\n", "format", "send ms/f", "puts ms/f",
                "lib ms/f", "frames / missing / skipped", "bucket peak/CMAX", "pipe ms/f", "pipe bucket peak, pkts");
    int failures = 0;
    for (const std::string& format : formats) {
        const LibraryFigures library = RunLibrary(format, seconds, receiver);
        if (!library.ok) {
            ++failures;
            continue;
        }
        const double frames = static_cast<double>(std::max<std::uint64_t>(library.frames, 1));
        const std::uint64_t pipelineFrames = std::min<std::uint64_t>(std::max<std::uint64_t>(library.frames, 1), 600);
        kestrum::bench::St2110ReceiverCounts pipe;
        const double pipelineMs = RunPipeline(library, pipelineFrames, receiver, pipe);
        const kestrum::st2110::Statistics& s = library.stats;
        char counts[64], bucket[32], pipeBucket[48];
        std::snprintf(counts, sizeof counts, "%llu / %llu / %llu", static_cast<unsigned long long>(library.frames),
                      static_cast<unsigned long long>(s.framesMissing), static_cast<unsigned long long>(s.framesSkipped));
        std::snprintf(bucket, sizeof bucket, "%u / %u (%llu over)", library.received.bucketPeak,
                      library.received.cmax, static_cast<unsigned long long>(library.received.picturesOverCmax));
        std::snprintf(pipeBucket, sizeof pipeBucket, "%u, %llu", pipe.bucketPeak,
                      static_cast<unsigned long long>(pipe.packets));
        std::printf("%-24s | %10.2f | %9.2f | %9.2f | %-26s | %-17s | %10.2f | %-22s\n", format.c_str(),
                    library.sendMs / frames, library.feedMs / frames, (library.sendMs + library.feedMs) / frames,
                    counts, bucket, pipelineMs / double(pipelineFrames), pipeBucket);
        std::printf("%-24s   library: %llu packets received, %u a picture, %llu started late, %llu over CMAX by "
                    "its own count, %llu send errors; ratio pipeline / library %.1f\n",
                    "", static_cast<unsigned long long>(library.received.packets), library.received.packetsPerPicture,
                    static_cast<unsigned long long>(s.lateStarts), static_cast<unsigned long long>(s.pacingOverruns),
                    static_cast<unsigned long long>(s.sendErrors),
                    pipelineMs / double(pipelineFrames) / ((library.sendMs + library.feedMs) / frames));
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
