// A libpcap capture of the loopback interface into a pcap file of the
// test's own, in a thread of its own, with the kernel's count of packets the
// capture itself lost (loss at the receiver, not the sender's).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct pcap;
struct pcap_dumper;

namespace kestrum::st2110::test {

class LoopbackPcap {
public:
    LoopbackPcap() = default;
    ~LoopbackPcap();
    LoopbackPcap(const LoopbackPcap&) = delete;
    LoopbackPcap& operator=(const LoopbackPcap&) = delete;

    // Starts capturing what `filter` (a pcap filter) passes on "lo" into
    // `path`. An empty string when it runs; else why not, and `permitted`
    // false when the system does not let this process capture.
    std::string Start(const std::string& filter, const std::string& path, bool& permitted);
    // Ends the capture and closes the file.
    void Stop();
    std::uint64_t Captured() const { return captured_.load(); }
    // Packets the kernel or the capture's buffer dropped.
    std::uint64_t Dropped() const { return dropped_; }

private:
    int Drain();  // writes what the buffer holds; below 0 when the capture broke

    pcap* handle_ = nullptr;
    pcap_dumper* dumper_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> captured_{0};
    std::uint64_t dropped_ = 0;
    std::thread thread_;
};

}  // namespace kestrum::st2110::test
