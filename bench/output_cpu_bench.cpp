// CPU per frame of an output library, measured the way the program drives it:
// created by class id through the registration directory KESTRUM_COM_REGISTRY
// names (bin/comreg: the virtual output, bin/comreg-gstreamer: the GStreamer
// output), fed a 1080i50 8-bit wipe in fields with silence, a fixed number of
// frames ahead, for a number of seconds. Prints the process CPU time per
// frame, the frames committed, and (GStreamer) the frames that went out
// missing.
//   kestrum_output_cpu_bench [seconds]          (default 60)
// The configuration of the output comes from the library's own variables,
// e.g. KESTRUM_GST_OUTPUTS='1080i50,pixels=8,sink=pipeline,video-tail-file=F' with
// F holding "fakesink sync=true" (the library's own work, no display).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/thread_cpu.h"
#include "outputs/gstreamer/gst_device.h"
#include "platform/com/com_ptr.h"
#include "playout/output_library.h"
#include "signal/wipe.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    ComPtr<IOutputList> list;
    if (CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                         list.ReleaseAndGetVoidAddress()) != S_OK) {
        std::fprintf(stderr, "no output library\n");
        return 1;
    }
    ComPtr<IUnknown> object;
    ComPtr<IVideoOutput> output;
    if (list->Open(0, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf()) != S_OK ||
        object.As(IID_IVideoOutput, output) != S_OK) {
        std::fprintf(stderr, "output 0 could not be opened\n");
        return 1;
    }
    VideoFormat video{};
    AudioFormat audio{};
    output->GetVideoFormat(&video);
    output->GetAudioFormat(&audio);
    const bool progressive = video.progressiveMarkerA < 0.001 && video.progressiveMarkerB < 0.001;
    const std::int32_t lines = progressive ? video.height : video.height / 2;
    std::vector<std::uint8_t> picture(std::size_t(video.width) * 2 * std::size_t(lines));
    const auto samples = static_cast<std::size_t>(audio.sampleRate / video.frameRate + 1);
    std::vector<std::uint8_t> silence(samples * std::size_t(audio.channels) * 2);
    const std::uint32_t mask = audio.channels >= 32 ? 0xFFFFFFFFu : (1u << audio.channels) - 1u;

    const std::int64_t cpuStart = kestrum::bench::ProcessCpuNs();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint64_t next = 0;
    std::uint64_t committed = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::uint64_t position = 0;
        std::int64_t reserved = 0;
        output->GetPosition(&position, &reserved);
        for (std::uint64_t target = std::max(next, position + 3); target <= position + 5; ++target) {
            next = target + 1;
            if (output->BeginFrame(target, 0) != S_OK) continue;
            const auto wipe = static_cast<std::int32_t>(target % std::uint64_t(video.width));
            kestrum::signal::BuildWipe8(picture.data(), video.width, lines, wipe);
            const auto size = static_cast<std::int32_t>(picture.size());
            if (progressive) {
                output->PutVideoFrame(picture.data(), size, video.width * 2, kVideoFormat8Bit422);
            } else {
                output->PutVideoField(picture.data(), size, video.width * 2, kVideoFormat8Bit422, 0);
                output->PutVideoField(picture.data(), size, video.width * 2, kVideoFormat8Bit422, 1);
            }
            const auto perFrame = static_cast<std::size_t>(audio.sampleRate / video.frameRate);
            output->PutAudio(silence.data(), static_cast<std::int32_t>(perFrame * std::size_t(audio.channels) * 2),
                             0, mask);
            committed += output->EndFrame() == S_OK;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::int64_t cpuNs = kestrum::bench::ProcessCpuNs() - cpuStart;
    std::printf("%llu frames committed in %d s, %.2f ms CPU per frame (whole process)\n",
                static_cast<unsigned long long>(committed), seconds,
                committed ? static_cast<double>(cpuNs) / 1e6 / static_cast<double>(committed) : 0.0);
    if (const kestrum::gst_output::OpenedOutput gst = kestrum::gst_output::LatestOutput()) {
        const kestrum::gst_output::Statistics stats = gst.Stats();
        std::printf("GStreamer output: %llu played, %llu missing, %llu late clock ticks\n",
                    static_cast<unsigned long long>(stats.framesPlayed),
                    static_cast<unsigned long long>(stats.framesMissing),
                    static_cast<unsigned long long>(stats.lateTicks));
    }
    return 0;
}
