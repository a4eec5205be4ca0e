#include "outputs/st2110/time/ptp_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

namespace kestrum::st2110 {
namespace {

class UnixSocket {
public:
    UnixSocket() : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UnixSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int QueryPtp(const std::string& socketPath, std::uint8_t domain, int timeoutMs, PtpStatus& status,
             std::string& error) {
    UnixSocket sock;
    if (sock.fd() < 0) {
        error = std::string("cannot make a socket for ptp4l: ") + std::strerror(errno);
        return -1;
    }
    // ptp4l answers to the sender's address: an abstract one the kernel
    // picks (autobind), so no two clients on the machine, in any process or
    // container, can share it.
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    if (::bind(sock.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local.sun_family) != 0) {
        error = std::string("cannot bind a socket for ptp4l: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_un remote{};
    remote.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof remote.sun_path) {
        error = "PTP management socket path is empty or too long";
        return -1;
    }
    std::memcpy(remote.sun_path, socketPath.data(), socketPath.size());

    // Each port answers the port properties request on its own, so that one
    // takes as many answers as the default data set says there are ports.
    // ptp4l's own UTC offset (linuxptp's message, which another daemon may
    // not answer) is asked first and not waited for: ptp4l answers in
    // order, so it has come by the time the rest has.
    constexpr int kSingles = 4;
    constexpr int kPorts = 4;
    constexpr int kOwnOffset = 5;
    const PtpManagementId ids[] = {PtpManagementId::TimeStatusNp,          PtpManagementId::ParentDataSet,
                                   PtpManagementId::DefaultDataSet,        PtpManagementId::TimePropertiesDataSet,
                                   PtpManagementId::PortPropertiesNp,      PtpManagementId::GrandmasterSettingsNp};
    constexpr int kRequests = static_cast<int>(std::size(ids));
    static_assert(kPorts < kOwnOffset && kOwnOffset + 1 == kRequests);
    ClockIdentity self{};
    self[6] = static_cast<std::uint8_t>(::getpid() >> 8);
    self[7] = static_cast<std::uint8_t>(::getpid());
    const std::uint16_t firstSequence = static_cast<std::uint16_t>(::getpid() * 16);
    const int order[] = {kOwnOffset, 0, 1, 2, 3, kPorts};
    for (const int i : order) {
        const auto request = BuildPtpGet(ids[i], domain, static_cast<std::uint16_t>(firstSequence + i), self);
        if (::sendto(sock.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&remote),
                     sizeof remote) < 0) {
            error = "no ptp4l on " + socketPath + ": " + std::strerror(errno);
            return -1;
        }
    }

    status.ports.clear();
    status.ptp4lUtcOffset.reset();
    bool got[kSingles] = {};
    int remaining = kSingles;
    std::optional<std::uint16_t> portCount;
    const auto done = [&] { return remaining == 0 && portCount && status.ports.size() >= *portCount; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint8_t buffer[1024];
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{sock.fd(), POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(sock.fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0 || !SentFromSocket(&from, fromLength, socketPath)) continue;
        PtpResponse response;
        if (!ParsePtpResponse({buffer, static_cast<std::size_t>(n)}, response)) continue;
        const int slot = static_cast<std::uint16_t>(response.sequenceId - firstSequence);
        if (slot < 0 || slot >= kRequests || response.id != ids[slot]) continue;
        if (slot < kSingles && got[slot]) continue;
        bool ok = false;
        switch (response.id) {
        case PtpManagementId::TimeStatusNp: {
            TimeStatus ts;
            ok = ParseTimeStatus(response.data, ts);
            status.gmPresent = ts.gmPresent;
            status.masterOffsetNs = ts.masterOffsetNs;
            break;
        }
        case PtpManagementId::ParentDataSet: {
            ParentDataSet pds;
            ok = ParseParentDataSet(response.data, pds);
            status.grandmaster = pds.grandmasterIdentity;
            break;
        }
        case PtpManagementId::DefaultDataSet: {
            DefaultDataSet dds;
            ok = ParseDefaultDataSet(response.data, dds);
            status.localClock = dds.clockIdentity;
            status.domain = dds.domain;
            portCount = dds.numberPorts;
            break;
        }
        case PtpManagementId::TimePropertiesDataSet: {
            TimeProperties tp;
            ok = ParseTimeProperties(response.data, tp);
            status.currentUtcOffset = tp.currentUtcOffset;
            status.utcOffsetValid = tp.utcOffsetValid;
            status.ptpTimescale = tp.ptpTimescale;
            status.timeTraceable = tp.timeTraceable;
            break;
        }
        case PtpManagementId::GrandmasterSettingsNp: {
            // Optional: a short answer leaves the offset unknown.
            GrandmasterSettings settings;
            if (ParseGrandmasterSettings(response.data, settings)) status.ptp4lUtcOffset = settings.utcOffset;
            ok = true;
            break;
        }
        case PtpManagementId::PortPropertiesNp: {
            PortProperties port;
            ok = ParsePortProperties(response.data, port);
            const bool known = std::any_of(status.ports.begin(), status.ports.end(),
                                           [&](const PortProperties& p) { return p.portNumber == port.portNumber; });
            if (ok && !known) status.ports.push_back(port);
            break;
        }
        }
        if (!ok) {
            error = "malformed answer from ptp4l on " + socketPath;
            return -1;
        }
        if (slot < kSingles) {
            got[slot] = true;
            --remaining;
        }
    }
    if (remaining == 0 && !done()) {
        error = "ptp4l on " + socketPath + " did not report its ports within " + std::to_string(timeoutMs) + " ms";
        return -1;
    }
    if (remaining > 0) {
        // ptp4l leaves requests of another domain unanswered.
        error = "ptp4l on " + socketPath + " did not answer within " + std::to_string(timeoutMs) + " ms (asked in domain " +
                std::to_string(domain) + ")";
        return -1;
    }
    return 0;
}

bool SentFromSocket(const void* from, std::size_t fromLength, const std::string& socketPath) {
    // A path-bound sender's address holds its path, NUL-terminated or
    // filling the rest; an unbound or abstract one does not match a path.
    const std::size_t start = offsetof(sockaddr_un, sun_path);
    if (from == nullptr || fromLength <= start || fromLength > sizeof(sockaddr_un) || socketPath.empty()) return false;
    const auto* address = static_cast<const sockaddr_un*>(from);
    if (address->sun_family != AF_UNIX) return false;
    const std::size_t room = fromLength - start;
    const std::size_t length = ::strnlen(address->sun_path, room);
    return length > 0 && std::string_view(address->sun_path, length) == socketPath;
}

}  // namespace kestrum::st2110
