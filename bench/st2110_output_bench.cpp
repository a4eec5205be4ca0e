// The ST 2110 output library beside a plain GStreamer sender, in one run at
// the same format and packet size:
//   1. the library, created by class id (KESTRUM_COM_REGISTRY names
//      bin/comreg-st2110), fed a wipe a few frames ahead for `seconds`, with
//      a receiver on 127.0.0.1 that measures each frame's leaky-bucket peak
//      (packets drained one per TRS, the network model of ST 2110-21, drawn
//      from the kernel's receive times);
//   2. gst-launch-1.0 videotestsrc ! rtpvrawpay ! udpsink for the same
//      number of frames, its CPU taken from the child's accounting.
// Prints CPU per frame of each, the library's missing and skipped frames,
// send errors and the bucket's peak.
//   kestrum_st2110_output_bench FORMAT [seconds]
// FORMAT is an entry of the library without its address, e.g. 1080p60,pixels=8
// or 2160p50 (10-bit); seconds default to 20.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/thread_cpu.h"
#include "outputs/st2110/st2110_device.h"
#include "platform/com/com_ptr.h"
#include "playout/output_library.h"

namespace {

constexpr std::uint16_t kVideoPort = 5904;

// Receives the video stream and keeps the largest leaky-bucket level any
// frame reached; `trsNs` is the drain interval.
struct BucketReceiver {
    std::atomic<bool> stop{false};
    std::atomic<double> peak{0};
    std::atomic<std::uint64_t> packets{0};
    double trsNs = 0;
    std::thread thread;

    void Run() {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int size = 64 * 1024 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kVideoPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::vector<std::uint8_t> buffer(9000);
        double level = 0;
        std::int64_t last = 0;
        bool frameStart = true;
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            iovec piece{buffer.data(), buffer.size()};
            alignas(cmsghdr) char control[64];
            msghdr message{};
            message.msg_iov = &piece;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (recvmsg(fd, &message, 0) < 12) continue;
            std::int64_t at = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    at = std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
                }
            }
            if (frameStart) level = 0;
            else level = std::max(0.0, level - static_cast<double>(at - last) / trsNs);
            level += 1;
            last = at;
            frameStart = (buffer[1] & 0x80) != 0;  // the marker ends a field or frame
            if (level > peak) peak = level;
            ++packets;
        }
        close(fd);
    }
};

double ChildCpuMs(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "'%s' ended with %d\n", command.c_str(), status);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FORMAT [seconds]\n", argv[0]);
        return 2;
    }
    const std::string format = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::string entry = format + ",clock=ptp-or-local,address=127.0.0.1,video-port=" +
                              std::to_string(kVideoPort) + ",audio-port=5906,anc-port=5908,sdp=/tmp/kestrum-bench-sdp";
    kestrum::st2110::SetConfigurationText(entry);

    ComPtr<IOutputList> list;
    if (CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                         list.ReleaseAndGetVoidAddress()) != S_OK) {
        std::fprintf(stderr, "no output library (KESTRUM_COM_REGISTRY=bin/comreg-st2110?)\n");
        return 1;
    }
    ComPtr<IUnknown> object;
    ComPtr<IVideoOutput> output;
    if (list->Open(0, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf()) != S_OK ||
        object.As(IID_IVideoOutput, output) != S_OK) {
        std::fprintf(stderr, "output 0 could not be opened\n");
        return 1;
    }
    const kestrum::st2110::OpenedOutput control = kestrum::st2110::LatestOutput();
    VideoFormat video{};
    AudioFormat audio{};
    output->GetVideoFormat(&video);
    output->GetAudioFormat(&audio);
    std::int32_t pixelFormat = kVideoFormat8Bit422, alternative = kVideoFormat8Bit422;
    output->QueryPixelFormat(&pixelFormat, &alternative);
    const bool progressive = video.progressiveMarkerA < 0.001 && video.progressiveMarkerB < 0.001;
    const std::int32_t lines = progressive ? video.height : video.height / 2;
    const std::int32_t bytes = pixelFormat == kVideoFormat16Bit ? 4 : 2;
    std::vector<std::uint8_t> picture(std::size_t(video.width) * std::size_t(bytes) * std::size_t(lines), 0x80);
    const auto samplesLow = static_cast<std::size_t>(audio.sampleRate / video.frameRate);
    std::vector<std::uint8_t> silence(samplesLow * std::size_t(audio.channels) * 2);
    const std::uint32_t mask = audio.channels >= 32 ? 0xFFFFFFFFu : (1u << audio.channels) - 1u;

    // The bucket drains one packet per TRS: the active part of the picture's
    // time over its packets (read from the first frames' packet count).
    BucketReceiver receiver;
    const double pictureNs = 1e9 / video.frameRate / (progressive ? 1 : 2);
    receiver.thread = std::thread([&] { receiver.Run(); });

    const std::int64_t cpuStart = kestrum::bench::ProcessCpuNs();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::uint64_t next = 0, committed = 0;
    bool trsSet = false;
    while (std::chrono::steady_clock::now() < end) {
        std::uint64_t position = 0;
        output->GetPosition(&position, nullptr);
        for (std::uint64_t target = std::max(next, position + 2); target <= position + 3; ++target) {
            next = target + 1;
            if (output->BeginFrame(target, 0) != S_OK) continue;
            const std::size_t cut = std::size_t(target % std::uint64_t(video.width)) * std::size_t(bytes);
            for (std::int32_t line = 0; line < lines; ++line)
                picture[std::size_t(line) * std::size_t(video.width) * std::size_t(bytes) + cut] ^= 0x40;
            if (progressive) {
                output->PutVideoFrame(picture.data(), std::int32_t(picture.size()), video.width * bytes, pixelFormat);
            } else {
                for (std::int32_t field = 0; field < 2; ++field)
                    output->PutVideoField(picture.data(), std::int32_t(picture.size()), video.width * bytes,
                                          pixelFormat, field);
            }
            if (audio.channels > 0)
                output->PutAudio(silence.data(), std::int32_t(silence.size()), 0, mask);
            if (output->EndFrame() == S_OK) ++committed;
        }
        if (!trsSet && receiver.packets > 0 && control.Stats().framesPlayed > 2) {
            const double packetsPerPicture =
                static_cast<double>(receiver.packets) / static_cast<double>(control.Stats().framesPlayed +
                                                                             control.Stats().framesBeforeFirst) /
                (progressive ? 1 : 2);
            receiver.trsNs = pictureNs * (video.height == 2160 ? 2160.0 / 2250 : 1080.0 / 1125) / packetsPerPicture;
            receiver.peak = 0;
            trsSet = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double libraryCpuMs = static_cast<double>(kestrum::bench::ProcessCpuNs() - cpuStart) / 1e6;
    const kestrum::st2110::Statistics stats = control.Stats();
    output.Reset();
    object.Reset();
    list.Reset();
    receiver.stop = true;
    receiver.thread.join();

    const std::uint64_t frames = stats.framesPlayed + stats.framesMissing + stats.framesBeforeFirst;
    std::printf("library  %s: %.2f ms CPU per frame (with the bench's own feeding and receiving), %llu frames, "
                "%llu missing, %llu skipped, %llu started late, %llu over CMAX (sender's count), %llu send errors, "
                "bucket peak %.0f packets\n",
                format.c_str(), libraryCpuMs / double(frames ? frames : 1),
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(stats.framesMissing),
                static_cast<unsigned long long>(stats.framesSkipped), static_cast<unsigned long long>(stats.lateStarts),
                static_cast<unsigned long long>(stats.pacingOverruns),
                static_cast<unsigned long long>(stats.sendErrors), receiver.peak.load());

    // The same format through GStreamer's own payloader and UDP sink, as fast
    // as it goes (no clock), at the same UDP payload size.
    const std::string gstFormat = pixelFormat == kVideoFormat16Bit ? "UYVP" : "UYVY";
    const int rate = static_cast<int>(video.frameRate + 0.5);
    const std::uint64_t gstFrames = std::min<std::uint64_t>(frames, 600);
    const std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(gstFrames) +
                                " ! video/x-raw,format=" + gstFormat + ",width=" + std::to_string(video.width) +
                                ",height=" + std::to_string(video.height) + ",framerate=" + std::to_string(rate) +
                                "/1 ! rtpvrawpay mtu=1460 ! udpsink host=127.0.0.1 port=5910 sync=false";
    const double gstCpuMs = ChildCpuMs(command);
    std::printf("pipeline %s: %.2f ms CPU per frame over %llu frames (videotestsrc ! rtpvrawpay mtu=1460 ! udpsink)\n",
                gstFormat.c_str(), gstCpuMs / double(gstFrames), static_cast<unsigned long long>(gstFrames));
    return 0;
}
