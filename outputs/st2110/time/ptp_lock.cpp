#include "outputs/st2110/time/ptp_lock.h"

#include <cstdlib>

namespace kestrum::st2110 {
namespace {

std::string PortList(const PtpStatus& status) {
    std::string list;
    for (const PortProperties& port : status.ports)
        list += (list.empty() ? "" : ", ") + port.interfaceName + " " + PtpPortStateName(port.portState);
    return list.empty() ? "none" : list;
}

}  // namespace

std::string PtpLockFault(const PtpStatus& status, const PtpRequirement& need) {
    const std::string daemon = "ptp4l on " + need.socketPath;
    if (status.domain != need.domain)
        return daemon + " runs domain " + std::to_string(status.domain) + ", not " + std::to_string(need.domain);
    const PortProperties* follower = nullptr;
    bool named = need.interfaceName.empty();
    for (const PortProperties& port : status.ports) {
        if (!need.interfaceName.empty() && port.interfaceName != need.interfaceName) continue;
        named = true;
        if (port.portState == static_cast<std::uint8_t>(PtpPortState::Slave)) follower = &port;
    }
    if (!named) return daemon + " runs no port on " + need.interfaceName + " (its ports: " + PortList(status) + ")";
    if (!status.gmPresent) return "no PTP grandmaster (" + daemon + " follows none; its ports: " + PortList(status) + ")";
    const std::string grandmaster = ClockIdentityText(status.grandmaster);
    if (follower == nullptr)
        return daemon + " is not locked to grandmaster " + grandmaster + ": no port" +
               (need.interfaceName.empty() ? "" : " on " + need.interfaceName) + " in SLAVE state (its ports: " +
               PortList(status) + ")";
    if (std::llabs(status.masterOffsetNs) > kMaxLockedOffsetNs)
        return daemon + " is " + std::to_string(status.masterOffsetNs) + " ns off grandmaster " + grandmaster +
               " (more than 1 ms: not locked)";
    return {};
}

}  // namespace kestrum::st2110
