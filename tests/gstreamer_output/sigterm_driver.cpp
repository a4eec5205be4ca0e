// A stand-in for the program's shutdown path, run as a process of its own by
// sigterm_test.cpp: it turns SIGTERM into work for its main thread through a
// pipe (as the program's dialog does), opens the GStreamer output by class id
// on that thread, plays until the signal, then releases the output and ends
// with 0. Whatever the output does, the main thread must come back to the
// pipe within the output's deadlines.
//   kestrum_gst_sigterm_driver   (KESTRUM_COM_REGISTRY and KESTRUM_GST_OUTPUTS set)
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/com/com_ptr.h"
#include "playout/output_library.h"

namespace {

int g_signalWriteFd = -1;

void OnTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalWriteFd, &byte, 1);
}

bool SignalCame(int readFd, int waitMs) {
    pollfd watched{readFd, POLLIN, 0};
    return poll(&watched, 1, waitMs) > 0;
}

}  // namespace

int main() {
    int signalPipe[2];
    if (pipe(signalPipe) != 0) return 2;
    g_signalWriteFd = signalPipe[1];
    std::signal(SIGTERM, OnTermination);
    std::printf("opening\n");
    std::fflush(stdout);

    ComPtr<IOutputList> list;
    if (CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                         list.ReleaseAndGetVoidAddress()) != S_OK)
        return 3;
    ComPtr<IUnknown> object;
    const HRESULT opened = list->Open(0, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf());
    std::printf("open %s\n", opened == S_OK ? "succeeded" : "failed");
    std::fflush(stdout);
    // Until the signal; bounded, so that a lost signal cannot keep it.
    for (int rest = 0; rest < 600 && !SignalCame(signalPipe[0], 100); ++rest) {
    }
    object = {};  // the output is released: its pipeline stops
    list = {};
    std::printf("released\n");
    return 0;
}
