#include "loopback_pcap.h"

#include <pcap/pcap.h>

namespace kestrum::st2110::test {
namespace {

constexpr int kBufferBytes = 128 * 1024 * 1024;
constexpr int kWaitMs = 20;  // a read's longest wait, so Stop is seen soon

}  // namespace

LoopbackPcap::~LoopbackPcap() { Stop(); }

int LoopbackPcap::Drain() {
    return pcap_dispatch(
        handle_, -1,
        [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
            auto* self = reinterpret_cast<LoopbackPcap*>(user);
            pcap_dump(reinterpret_cast<u_char*>(self->dumper_), header, bytes);
            self->captured_++;
        },
        reinterpret_cast<u_char*>(this));
}

std::string LoopbackPcap::Start(const std::string& filter, const std::string& path, bool& permitted) {
    permitted = true;
    char error[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_create("lo", error);
    if (handle_ == nullptr) return std::string("pcap_create: ") + error;
    pcap_set_snaplen(handle_, 65535);
    pcap_set_buffer_size(handle_, kBufferBytes);
    pcap_set_immediate_mode(handle_, 1);
    pcap_set_timeout(handle_, kWaitMs);
    pcap_set_tstamp_precision(handle_, PCAP_TSTAMP_PRECISION_NANO);
    const int activated = pcap_activate(handle_);
    if (activated < 0) {
        permitted = activated != PCAP_ERROR_PERM_DENIED;
        const std::string why = std::string("pcap_activate: ") + pcap_geterr(handle_);
        pcap_close(handle_);
        handle_ = nullptr;
        return why;
    }
    bpf_program program{};
    if (pcap_compile(handle_, &program, filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0 ||
        pcap_setfilter(handle_, &program) != 0) {
        const std::string why = "filter '" + filter + "': " + pcap_geterr(handle_);
        pcap_freecode(&program);
        pcap_close(handle_);
        handle_ = nullptr;
        return why;
    }
    pcap_freecode(&program);
    dumper_ = pcap_dump_open(handle_, path.c_str());
    if (dumper_ == nullptr) {
        const std::string why = path + ": " + pcap_geterr(handle_);
        pcap_close(handle_);
        handle_ = nullptr;
        return why;
    }
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            if (Drain() < 0) break;
        }
    });
    return {};
}

void LoopbackPcap::Stop() {
    if (handle_ == nullptr) return;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // What is still in the buffer belongs to the capture too.
    Drain();
    pcap_stat stats{};
    if (pcap_stats(handle_, &stats) == 0) dropped_ = std::uint64_t{stats.ps_drop} + stats.ps_ifdrop;
    pcap_dump_close(dumper_);
    dumper_ = nullptr;
    pcap_close(handle_);
    handle_ = nullptr;
}

}  // namespace kestrum::st2110::test
