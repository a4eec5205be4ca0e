#include "bench/st2110_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "analyze/core/st2110_21.h"

namespace kestrum::bench {
namespace {

constexpr unsigned kBatch = 64;
constexpr std::size_t kDatagramBytes = 65536;

int BoundSocket(std::uint16_t port, bool coalesce) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int size = 64 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (coalesce) setsockopt(fd, IPPROTO_UDP, UDP_GRO, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool St2110Receiver::Open(std::uint16_t videoPort, std::uint16_t audioPort, std::uint16_t ancPort) {
    fds_[0] = BoundSocket(videoPort, true);
    fds_[1] = BoundSocket(audioPort, false);
    fds_[2] = BoundSocket(ancPort, false);
    return fds_[0] >= 0 && fds_[1] >= 0 && fds_[2] >= 0;
}

St2110Receiver::~St2110Receiver() {
    if (thread_.joinable()) Stop();
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

void St2110Receiver::Start(std::uint32_t rateNumerator, std::uint32_t rateDenominator, std::uint32_t activeLines,
                           bool interlaced) {
    rateNumerator_ = rateNumerator;
    rateDenominator_ = rateDenominator;
    activeLines_ = activeLines;
    interlaced_ = interlaced;
    counts_ = {};
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

St2110ReceiverCounts St2110Receiver::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return counts_;
}

void St2110Receiver::Run() {
    std::vector<std::uint8_t> buffers(std::size_t{kBatch} * kDatagramBytes);
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(timespec)) + CMSG_SPACE(sizeof(int))];
    };
    std::vector<Control> controls(kBatch);
    std::vector<iovec> pieces(kBatch);
    std::vector<mmsghdr> messages(kBatch);
    std::optional<analyze::NetworkBucket> bucket;
    std::uint32_t pictureLevel = 0;  // the current picture's peak
    std::uint32_t sinceMarker = 0;
    bool counting = false;
    std::int64_t baseNs = 0;
    int quietPolls = 0;
    while (!stop_ || quietPolls < 20) {
        // Not waiting in poll: a sleeping reader is woken by every datagram,
        // and that wake-up would be charged to the sender's thread. The
        // kernel's receive times do not depend on when the queue is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pollfd polls[3] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}, {fds_[2], POLLIN, 0}};
        if (poll(polls, 3, 0) <= 0) {
            ++quietPolls;
            continue;
        }
        quietPolls = 0;
        for (int i = 1; i < 3; ++i) {
            if (!(polls[i].revents & POLLIN)) continue;
            while (recv(fds_[i], buffers.data(), kDatagramBytes, MSG_DONTWAIT) >= 0) {
            }
        }
        if (!(polls[0].revents & POLLIN)) continue;
        for (;;) {
            for (unsigned m = 0; m < kBatch; ++m) {
                pieces[m] = {buffers.data() + std::size_t{m} * kDatagramBytes, kDatagramBytes};
                messages[m] = {};
                messages[m].msg_hdr.msg_iov = &pieces[m];
                messages[m].msg_hdr.msg_iovlen = 1;
                messages[m].msg_hdr.msg_control = controls[m].bytes;
                messages[m].msg_hdr.msg_controllen = sizeof controls[m].bytes;
            }
            const int got = recvmmsg(fds_[0], messages.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (got <= 0) break;
            for (int m = 0; m < got; ++m) {
                msghdr& header = messages[std::size_t(m)].msg_hdr;
                const std::size_t length = messages[std::size_t(m)].msg_len;
                std::int64_t atNs = 0;
                std::size_t segment = length;
                for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS) {
                        timespec ts{};
                        std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                        atNs = std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
                    } else if (c->cmsg_level == IPPROTO_UDP && c->cmsg_type == UDP_GRO) {
                        int size = 0;
                        std::memcpy(&size, CMSG_DATA(c), sizeof size);
                        if (size > 0) segment = std::size_t(size);
                    }
                }
                const std::uint8_t* data = static_cast<const std::uint8_t*>(pieces[std::size_t(m)].iov_base);
                // Each segment of a coalesced datagram is one packet on the
                // wire, received at the datagram's time.
                for (std::size_t at = 0; at + 12 <= length; at += segment) {
                    ++counts_.packets;
                    ++sinceMarker;
                    // Nanoseconds from the first packet.
                    if (baseNs == 0) baseNs = atNs;
                    if (bucket)
                        pictureLevel = std::max(pictureLevel, bucket->Arrive(atNs - baseNs));
                    if (!(data[at + 1] & 0x80)) continue;
                    ++counts_.pictures;
                    if (bucket) {
                        counts_.bucketPeak = std::max(counts_.bucketPeak, pictureLevel);
                        if (pictureLevel > counts_.cmax) ++counts_.picturesOverCmax;
                        pictureLevel = 0;
                    } else if (counting) {
                        // The first whole picture gives the packet count.
                        counts_.packetsPerPicture = sinceMarker;
                        analyze::PictureTiming timing{rateNumerator_, rateDenominator_, activeLines_, interlaced_,
                                                      sinceMarker};
                        analyze::ModelLimits limits;
                        if (analyze::LimitsFor(analyze::SenderType::kWide, timing, limits).empty()) {
                            counts_.cmax = limits.cmax;
                            bucket.emplace(limits.numbers.tDrainS);
                        }
                    }
                    counting = true;
                    sinceMarker = 0;
                }
            }
        }
    }
}

}  // namespace kestrum::bench
