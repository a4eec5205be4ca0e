// The receiving end of the ST 2110 benchmark, on 127.0.0.1: the video port,
// whose packets go through the network compatibility model of ST 2110-21
// (the analyser's leaky bucket, fed the kernel's receive times), and the
// audio and ancillary ports, drained so that no packet is answered with an
// ICMP error the sender's thread would pay for.
//
// The video socket takes coalesced datagrams (UDP_GRO): a segmented send
// reaches it as one datagram, as it would leave a network card that cuts it,
// and one receive call takes up to 64 of them; the queues are read once a
// millisecond, so no datagram wakes a reader. Every sender under test meets
// the same socket, so the kernel's receive path that runs in a sender's
// thread on loopback is the same for each.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace kestrum::bench {

struct St2110ReceiverCounts {
    std::uint64_t packets = 0;         // video packets (segments)
    std::uint64_t pictures = 0;        // markers seen
    std::uint32_t packetsPerPicture = 0;  // between the first two markers
    std::uint32_t bucketPeak = 0;      // most packets in the bucket at once
    std::uint32_t cmax = 0;            // the wide sender's CMAX for this stream
    std::uint64_t picturesOverCmax = 0;
};

class St2110Receiver {
public:
    // Binds the three ports; false when one cannot be bound.
    bool Open(std::uint16_t videoPort, std::uint16_t audioPort, std::uint16_t ancPort);
    ~St2110Receiver();

    // The stream's picture rate and active lines, for the model's limits.
    void Start(std::uint32_t rateNumerator, std::uint32_t rateDenominator, std::uint32_t activeLines,
               bool interlaced);
    // Waits until the sockets are empty for a moment, then stops.
    St2110ReceiverCounts Stop();

private:
    void Run();

    int fds_[3] = {-1, -1, -1};
    std::uint32_t rateNumerator_ = 0, rateDenominator_ = 1, activeLines_ = 0;
    bool interlaced_ = false;
    std::atomic<bool> stop_{false};
    St2110ReceiverCounts counts_;
    std::thread thread_;
};

}  // namespace kestrum::bench
