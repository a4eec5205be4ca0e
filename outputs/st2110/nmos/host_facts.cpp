#include "outputs/st2110/nmos/host_facts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "outputs/common/format/format_math.h"
#include "outputs/st2110/config/stream_plan.h"
#include "outputs/st2110/time/media_clock.h"
#include "outputs/st2110/time/ptp_client.h"
#include "outputs/st2110/time/ptp_lock.h"
#include "outputs/st2110/time/reference_clock.h"

namespace kestrum::st2110::nmos {
namespace {

constexpr int kPtpQueryTimeoutMs = 500;

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 0x7F have where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The interface whose IPv4 address is `address`, or the one named.
std::string InterfaceWithAddress(const std::string& address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string name;
    // Stops at the first match. The name is copied into a string, since the list it points into is
    // freed below.
    for (ifaddrs* i = list; i && name.empty(); i = i->ifa_next) {
        // ifa_addr is null for an interface without an address, and only an AF_INET entry may be
        // read as sockaddr_in.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (address == text) name = i->ifa_name;
    }
    freeifaddrs(list);
    return name;
}

// Gives the first IPv4 address listed for the interface, or an empty string when it has none or
// the list cannot be read.
std::string AddressOfInterface(const std::string& interfaceName) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string address;
    for (ifaddrs* i = list; i && address.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || interfaceName != i->ifa_name) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        address = text;
    }
    freeifaddrs(list);
    return address;
}

// The interface the routing table picks towards `destination` ("lo" when
// there is no route).
std::string RouteInterface(const std::string& destination) {
    // Connecting a datagram socket sends nothing; it makes the kernel choose a route and a local
    // address, which getsockname then reads and InterfaceWithAddress maps to a name.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "lo";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    std::string name;
    // inet_pton takes dotted IPv4 text alone, so an empty or symbolic destination skips the lookup
    // and ends as lo.
    if (inet_pton(AF_INET, destination.c_str(), &to.sin_addr) == 1 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
            name = InterfaceWithAddress(text);
        }
    }
    ::close(fd);
    return name.empty() ? "lo" : name;
}

std::string PathInterface(const NetworkPath& path) {
    return path.interfaceName.empty() ? RouteInterface(path.address) : path.interfaceName;
}

// UTF-8 of a zero-terminated UTF-16 text of `units` at most; a lone
// surrogate becomes U+FFFD.
std::string Utf8(const char16_t* text, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units && text[i] != 0; ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i
        // + 1 < units test keeps a high surrogate in the last unit from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string EntryLabel(const outputs::OutputEntry& entry, std::size_t index) {
    std::string label = Utf8(entry.info.secondaryName, kOutputInfoSecondaryUnits);
    if (label.empty()) label = Utf8(entry.info.primaryName, kOutputInfoPrimaryUnits);
    return label.empty() ? "output " + std::to_string(index) : label;
}

}  // namespace

std::string ListenAddress(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings) {
    if (settings.address == "any") return "0.0.0.0";
    if (!settings.address.empty()) return settings.address;
    if (!entries.empty()) {
        StreamPlan plan;
        // ReadStreamPlan returns an empty text on success. Only the first entry is asked, and its
        // interface counts only if the plan names it; the route is not looked up here.
        if (ReadStreamPlan(entries.front(), plan).empty() && !plan.primary.interfaceName.empty()) {
            const std::string address = AddressOfInterface(plan.primary.interfaceName);
            if (!address.empty()) return address;
        }
    }
    return "127.0.0.1";
}

NodeFacts GatherFacts(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings) {
    NodeFacts facts;
    char host[256] = {};
    // The last byte is kept out of gethostname's reach, because a truncated name may come without
    // a terminator.
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == 0) std::snprintf(host, sizeof host, "localhost");
    facts.hostname = host;
    facts.label = settings.label.empty() ? facts.hostname : settings.label;
    // A changed host name or label changes this seed. Host play1 without a label gives
    // kestrum/play1/play1.
    facts.idSeed = "kestrum/" + facts.hostname + "/" + facts.label;

    std::vector<std::string> interfaceNames;
    std::optional<StreamPlan> ptpPlan;
    std::vector<StreamPlan> plans;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const outputs::OutputEntry& entry = entries[i];
        StreamPlan plan;
        OutputFacts output;
        output.label = EntryLabel(entry, i);
        if (!ReadStreamPlan(entry, plan).empty()) {
            // An entry that cannot open still keeps its place (and ids).
            plan = StreamPlan{};
        }
        const FrameRate rate = FrameRateFromDouble(entry.video.frameRate);
        // Negative sizes are raised to 0 first; cast directly, -1 would become 4294967295.
        output.width = static_cast<std::uint32_t>(std::max(0, entry.video.width));
        output.height = static_cast<std::uint32_t>(std::max(0, entry.video.height));
        output.rateNumerator = rate.numerator;
        output.rateDenominator = rate.denominator == 0 ? 1 : rate.denominator;
        output.interlaced = !outputs::IsProgressive(entry.video);
        output.depth = entry.offers16Bit ? 10 : 8;
        if (entry.audio.channels > 0 && entry.audio.sampleRate > 0) {
            output.channels = static_cast<std::uint32_t>(entry.audio.channels);
            output.sampleRate = static_cast<std::uint32_t>(entry.audio.sampleRate);
        }
        output.hasAnc = entry.hasVbi;
        output.senderType = plan.pacing == Pacing::Narrow ? "2110TPN" : "2110TPW";
        // Binding 0 is the primary path and 1 the secondary; the legs below look their addresses
        // up by these positions.
        output.interfaceBindings.push_back(PathInterface(plan.primary));
        if (plan.secondary) output.interfaceBindings.push_back(PathInterface(*plan.secondary));
        output.legs.push_back({plan.primary.address, AddressOfInterface(output.interfaceBindings[0])});
        if (plan.secondary)
            output.legs.push_back({plan.secondary->address, AddressOfInterface(output.interfaceBindings[1])});
        output.ports[0] = plan.videoPort;
        output.ports[1] = plan.audioPort;
        output.ports[2] = plan.ancPort;
        // Essences are two ports apart: a source port of 20000 gives 20000, 20002 and 20004.
        if (plan.primary.sourcePort)
            for (int essence = 0; essence < 3; ++essence)
                output.sourcePorts[essence] = static_cast<std::uint16_t>(*plan.primary.sourcePort + 2 * essence);
        for (const std::string& name : output.interfaceBindings)
            if (std::find(interfaceNames.begin(), interfaceNames.end(), name) == interfaceNames.end())
                interfaceNames.push_back(name);
        // The first entry not on the local clock decides which PTP socket and domain are queried.
        if (plan.clock != ClockChoice::Local && !ptpPlan) ptpPlan = plan;
        plans.push_back(plan);
        facts.outputs.push_back(output);
    }
    for (const std::string& name : interfaceNames) facts.interfaces.push_back({name, Lower(LocalMacText(name, {}))});

    if (ptpPlan) {
        PtpStatus status;
        std::string error;
        if (QueryPtp(ptpPlan->ptpSocket, ptpPlan->ptpDomain, kPtpQueryTimeoutMs, status, error) == 0 &&
            status.gmPresent) {
            const bool locked =
                PtpLockFault(status, {ptpPlan->ptpSocket, ptpPlan->ptpDomain, ptpPlan->ptpInterface}).empty();
            facts.ptp = PtpClockFacts{Lower(ClockIdentitySdpText(status.grandmaster)), locked};
        }
    }
    // Runs after the query because facts.ptp is settled only then. plans[i] and outputs[i] belong
    // to the same entry, as both get one element per pass above. With a grandmaster present but no
    // lock, Ptp still counts as on PTP while PtpOrLocal does not.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const ClockChoice clock = plans[i].clock;
        facts.outputs[i].onPtp =
            facts.ptp && (clock == ClockChoice::Ptp || (clock == ClockChoice::PtpOrLocal && facts.ptp->locked));
    }
    return facts;
}

}  // namespace kestrum::st2110::nmos
