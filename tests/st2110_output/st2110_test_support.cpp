#include "st2110_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timex.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "outputs/common/anc/anc_packet.h"
#include "outputs/st2110/time/media_clock.h"
#include "outputs/st2110/time/timescale.h"

namespace kestrum::st2110::test {

std::uint16_t FreeUdpPort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        const std::uint16_t port = ntohs(address.sin_port);
        if (port % 2 == 0 && port < 60000) return port;
    }
    return 0;
}

std::int16_t ToneSample(std::uint64_t sample) {
    const double phase = static_cast<double>(sample % 120) / 120.0;  // 48000 / 400
    return static_cast<std::int16_t>(std::lround(std::sin(phase * 2.0 * M_PI) * 8000.0));
}

std::vector<std::uint16_t> KeepAliveWords(std::uint8_t number) {
    std::vector<std::uint16_t> words = {outputs::AncWordOf(0x41), outputs::AncWordOf(0x07), outputs::AncWordOf(1),
                                        outputs::AncWordOf(number)};
    words.push_back(outputs::AncChecksum(words.data(), 0, words.size() - 1));
    return words;
}

FeedThread::FeedThread(IVideoOutput* video, std::uint32_t ahead, std::function<void(std::uint64_t)> fill) {
    thread_ = std::thread([this, video, ahead, fill = std::move(fill)] {
        std::uint64_t next = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            std::uint64_t position = 0;
            video->GetPosition(&position, nullptr);
            if (next <= position) next = position + 1;  // late: go on from the next frame that can be sent
            while (!stop_ && next <= position + ahead) fill(next++);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

FeedThread::~FeedThread() { Stop(); }

void FeedThread::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

Feeder::Feeder(const OpenedSt2110& output, std::uint32_t ahead)
    : video_(output.video.Get()), vbi_(output.vbi.Get()) {
    video_->GetVideoFormat(&format_);
    video_->GetAudioFormat(&audio_);
    std::int32_t alternative = kVideoFormat8Bit422;
    pixelFormat_ = kVideoFormat8Bit422;
    video_->QueryPixelFormat(&pixelFormat_, &alternative);
    feeding_.emplace(video_, ahead, [this](std::uint64_t position) { Fill(position); });
}

void Feeder::Fill(std::uint64_t position) {
    if (video_->BeginFrame(position, 0) != S_OK) return;
    const bool progressive = format_.progressiveMarkerA < 0.001 && format_.progressiveMarkerB < 0.001;
    const auto edge = static_cast<std::int32_t>(position % static_cast<std::uint64_t>(format_.width));
    const std::int32_t bytes = pixelFormat_ == kVideoFormat16Bit ? 4 : 2;
    const std::int32_t pitch = format_.width * bytes;
    if (progressive) {
        const auto picture = WipePicture(format_.width, format_.height, edge, pixelFormat_);
        video_->PutVideoFrame(picture.data(), static_cast<std::int32_t>(picture.size()), pitch, pixelFormat_);
    } else {
        const auto picture = WipePicture(format_.width, format_.height / 2, edge, pixelFormat_);
        for (std::int32_t field = 0; field < 2; ++field)
            video_->PutVideoField(picture.data(), static_cast<std::int32_t>(picture.size()), pitch, pixelFormat_,
                                  field);
    }
    if (audio_.channels > 0) {
        const FrameRate rate = FrameRateFromDouble(format_.frameRate);
        const std::uint64_t first = MediaClockAtFrame(position, rate, 48000);
        const std::uint32_t count = SamplesOfFrame(position, rate, 48000);
        std::vector<std::uint8_t> slice(std::size_t(count) * std::size_t(audio_.channels) * 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto value = static_cast<std::uint16_t>(ToneSample(first + i));
            for (std::int32_t c = 0; c < audio_.channels; ++c) {
                slice[(std::size_t(i) * std::size_t(audio_.channels) + std::size_t(c)) * 2] =
                    static_cast<std::uint8_t>(value);
                slice[(std::size_t(i) * std::size_t(audio_.channels) + std::size_t(c)) * 2 + 1] =
                    static_cast<std::uint8_t>(value >> 8);
            }
        }
        const std::uint32_t mask = audio_.channels >= 32 ? 0xFFFFFFFFu : (1u << audio_.channels) - 1;
        video_->PutAudio(slice.data(), static_cast<std::int32_t>(slice.size()), 0, mask);
    }
    if (vbi_) {
        // 10-bit words in bits 15..6 of little-endian containers, one a
        // container (the SD layout), or every other one in HD.
        const bool hd = format_.height > 600;
        std::int32_t width = 0, lines1 = 0, lines2 = 0, tenBit = 0;
        vbi_->GetVbiFormat(&width, &lines1, &lines2, &tenBit);
        std::vector<std::uint16_t> words = {0x000, 0x3FF, 0x3FF};
        for (std::uint16_t w : KeepAliveWords(static_cast<std::uint8_t>(position % 256))) words.push_back(w);
        std::vector<std::uint8_t> line(std::size_t(width > 0 ? width : 1920) * 4, 0);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::size_t at = (hd ? 2 * i : i) * 2;
            const auto container = static_cast<std::uint16_t>(words[i] << 6);
            line[at] = static_cast<std::uint8_t>(container);
            line[at + 1] = static_cast<std::uint8_t>(container >> 8);
        }
        vbi_->PutVbiLine(line.data(), static_cast<std::int32_t>(line.size()), kVbiFormat10Bit, 0, 0);
    }
    if (video_->EndFrame() == S_OK) committed_++;
}

UdpCapture::UdpCapture(std::uint16_t port, const char* loopbackAddress)
    : tableTaiOffsetS_(SystemLeapSecondsOffset(::time(nullptr)).value_or(kLinuxptpDefaultUtcOffsetS)) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int size = 32 * 1024 * 1024;
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, loopbackAddress, &address.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

UdpCapture::~UdpCapture() {
    if (fd_ >= 0) close(fd_);
}

std::vector<Datagram> UdpCapture::Receive(std::size_t count, int timeoutMs) {
    std::vector<Datagram> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> buffer(65536);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        iovec piece{buffer.data(), buffer.size()};
        alignas(cmsghdr) char control[64];
        msghdr message{};
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(fd_, &message, 0);
        if (n < 0) continue;
        // The kernel's receive time (the system clock), and the same on TAI:
        // the kernel's offset where a daemon set it, else the system's
        // leap-second table's.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                std::memcpy(&drops_, CMSG_DATA(c), sizeof drops_);
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS)
                std::memcpy(&now, CMSG_DATA(c), sizeof now);
        }
        timex tx{};
        adjtimex(&tx);
        const std::int64_t systemNs = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        const std::int32_t taiOffsetS = tx.tai != 0 ? tx.tai : tableTaiOffsetS_;
        got.push_back({std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n),
                       systemNs + std::int64_t{taiOffsetS} * 1'000'000'000, systemNs});
    }
    return got;
}

ShellJob::ShellJob(std::string command) {
    thread_ = std::thread([this, command = std::move(command)] { status_ = std::system(command.c_str()); });
}

ShellJob::~ShellJob() {
    if (thread_.joinable()) thread_.join();
}

int ShellJob::Wait() {
    if (thread_.joinable()) thread_.join();
    return status_;
}

std::string StderrOf(const std::string& folder, const std::function<void()>& body) {
    const std::string path = folder + "/stderr.txt";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return "cannot make " + path;
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    unlink(path.c_str());
    return text.str();
}

}  // namespace kestrum::st2110::test
