#include "outputs/st2110/time/reference_clock.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/timex.h>

#include <cctype>
#include <fstream>

#include "outputs/st2110/time/media_clock.h"
#include "outputs/st2110/time/ptp_client.h"
#include "outputs/st2110/time/ptp_lock.h"
#include "outputs/st2110/time/timescale.h"
#include "platform/kernel/deadline_sleep.h"

namespace kestrum::st2110 {
namespace {

constexpr int kPtpQueryTimeoutMs = 1000;

std::int32_t KernelTaiOffsetS() {
    timex tx{};
    if (adjtimex(&tx) < 0) return 0;
    return tx.tai;
}

std::string InterfaceOf(const std::string& sourceAddress) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string name;
    for (ifaddrs* i = list; i && name.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (sourceAddress == text) name = i->ifa_name;
    }
    freeifaddrs(list);
    return name;
}

}  // namespace

std::string LocalMacText(const std::string& interfaceName, const std::string& sourceAddress) {
    const std::string name = interfaceName.empty() ? InterfaceOf(sourceAddress) : interfaceName;
    std::string mac;
    if (!name.empty() && name.find('/') == std::string::npos) {
        std::ifstream file("/sys/class/net/" + name + "/address");
        std::getline(file, mac);
    }
    if (mac.size() != 17) mac = "00:00:00:00:00:00";
    for (char& c : mac) c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return mac;
}

std::string ReferenceClock::Open(const StreamPlan& plan, const std::string& sourceAddress) {
    const std::int32_t kernelTai = KernelTaiOffsetS();
    std::string why = "the entry plays on the local clock";
    if (plan.clock != ClockChoice::Local) {
        PtpStatus status;
        std::string error;
        // A name that is no interface is a mistake in the entry, not a
        // missing grandmaster: refused even when the local clock would do.
        if (!plan.ptpInterface.empty() && if_nametoindex(plan.ptpInterface.c_str()) == 0)
            return "no network interface '" + plan.ptpInterface + "' for PTP";
        const int queried = QueryPtp(plan.ptpSocket, plan.ptpDomain, kPtpQueryTimeoutMs, status, error);
        if (queried == 0) error = PtpLockFault(status, {plan.ptpSocket, plan.ptpDomain, plan.ptpInterface});
        if (queried == 0 && error.empty()) {
            onPtp_ = true;
            // CLOCK_TAI runs kernelTai seconds ahead of the system clock;
            // the grandmaster's wire time as far ahead as ptp4l took off it.
            const Timescale scale = GrandmasterTimescale(status);
            offsetNs_ = PtpNsFromTaiClock(0, kernelTai, scale.aheadOfUtcS);
            tsRefClk_ = "ptp=IEEE1588-2008:" + ClockIdentitySdpText(status.grandmaster) + ":" +
                        std::to_string(status.domain);
            description_ = "PTP grandmaster " + ClockIdentityText(status.grandmaster) + " domain " +
                           std::to_string(status.domain) + ", " + scale.description + ", offset from master " +
                           std::to_string(status.masterOffsetNs) + " ns";
            return {};
        }
        if (plan.clock == ClockChoice::Ptp) return error;
        why = error + "; playing on the local clock";
    }
    onPtp_ = false;
    // The PTP timescale on the local clock: TAI from the kernel when its
    // offset is set, else UTC plus the leap-second table's offset.
    const Timescale scale =
        LocalTimescale(kernelTai, kernelTai != 0 ? std::nullopt : SystemLeapSecondsOffset(::time(nullptr)));
    offsetNs_ = PtpNsFromTaiClock(0, kernelTai, scale.aheadOfUtcS);
    tsRefClk_ = "localmac=" + LocalMacText(plan.primary.interfaceName, sourceAddress);
    description_ = why + "; " + scale.description;
    return {};
}

std::int64_t ReferenceClock::NowNs() const {
    return kernel::DeadlineClockNowNs(kernel::DeadlineClock::kTai) + offsetNs_;
}

std::int64_t ReferenceClock::SleepUntilNs(std::int64_t ns) const {
    return kernel::SleepUntilDeadline(kernel::DeadlineClock::kTai, ns - offsetNs_);
}

std::int64_t ReferenceClock::SpinUntilNs(std::int64_t ns) const {
    return kernel::SpinUntilDeadline(kernel::DeadlineClock::kTai, ns - offsetNs_);
}

}  // namespace kestrum::st2110
