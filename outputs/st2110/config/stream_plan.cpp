#include "outputs/st2110/config/stream_plan.h"

#include <arpa/inet.h>

#include <charconv>
#include <iterator>

namespace kestrum::st2110 {
namespace {

constexpr std::uint32_t kSmallestUdpPayload = 200;
constexpr std::uint32_t kStandardLimit = 1460;
constexpr std::uint32_t kExtendedLimit = 8960;

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    std::uint32_t value = 0;
    if (!ParseNumber(text, value) || value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseSmall(std::string_view text, std::uint32_t most, std::uint8_t& out) {
    std::uint32_t value = 0;
    if (!ParseNumber(text, value) || value > most) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

// Why `value` of `key` is no destination: it names the cause, IPv6 (which
// this sender does not send, and which an entry cannot even hold, since ':'
// starts its names) above all.
std::string NotAnAddress(const std::string& key, const std::string& value) {
    in6_addr six{};
    const bool hexOnly = !value.empty() && value.size() <= 4 &&
                         value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (value.empty())
        return "'" + key + "=' gives no address; IPv6 is not supported (a ':' in an entry starts its names, so '" +
               key + "=::1' reads as an empty address): give an IPv4 address";
    if (inet_pton(AF_INET6, value.c_str(), &six) == 1 || hexOnly)
        return "'" + key + "=" + value + "' is not an IPv4 address; IPv6 is not supported (a ':' in an entry "
               "starts its names): give an IPv4 address";
    return "'" + value + "' is not an IPv4 address (four numbers 0 to 255, as 239.1.1.1)";
}

// The audio the entry asks for, as ST 2110-30 can carry it: empty when it
// can, else why not.
std::string CheckAudio(const AudioFormat& audio) {
    if (audio.channels <= 0)
        return "channels=" + std::to_string(audio.channels) +
               ": this output always sends audio, of 1 to 64 channels (ST 2110-30)";
    if (audio.channels > 64)
        return "channels=" + std::to_string(audio.channels) + ": ST 2110-30 carries at most 64 channels";
    // Packets of 1 ms and 125 us hold a whole number of samples only at a
    // multiple of 8 kHz.
    if (audio.sampleRate <= 0 || audio.sampleRate % 8000 != 0)
        return "audio-rate=" + std::to_string(audio.sampleRate) +
               ": not a sample rate this sender sends (48000 or 96000; a multiple of 8000 Hz, so that ST 2110-30 "
               "packets of 1 ms or 125 us hold whole samples)";
    return {};
}

// Streams sent to the same port of one destination would mix.
std::string CheckPorts(const outputs::OutputEntry& entry, const StreamPlan& plan) {
    const struct {
        const char* key;
        std::uint16_t port;
        bool sent;
    } streams[] = {{"video-port", plan.videoPort, true},
                   {"audio-port", plan.audioPort, true},
                   {"anc-port", plan.ancPort, entry.hasVbi}};
    for (std::size_t i = 0; i < std::size(streams); ++i) {
        for (std::size_t j = i + 1; j < std::size(streams); ++j) {
            if (!streams[i].sent || !streams[j].sent || streams[i].port != streams[j].port) continue;
            return std::string(streams[i].key) + " and " + streams[j].key + " are both " +
                   std::to_string(streams[i].port) + ": each stream needs its own port";
        }
    }
    return {};
}

}  // namespace

bool IsIpv4Text(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::vector<std::string_view> StreamItemKeys() {
    return {"address",   "video-port",      "audio-port",          "anc-port",    "source-port", "interface",
            "ttl",       "dscp",            "video-dscp",          "audio-dscp",  "anc-dscp",    "packets",
            "udp-size",  "pacing",          "clock",               "ptp-socket",  "ptp-domain",  "sdp",
            "second-address", "second-interface", "second-source-port", "realtime",
            "segmentation", "ptp-interface"};
}

std::string ReadStreamPlan(const outputs::OutputEntry& entry, StreamPlan& plan) {
    bool extended = false;
    std::optional<std::uint32_t> udpSize;
    NetworkPath second;
    bool hasSecond = false;
    std::optional<std::string> ptpInterface;
    for (const outputs::ExtraItem& item : entry.extraItems) {
        const std::string& key = item.key;
        const std::string& value = item.value;
        const std::string bad = "a bad value in '" + key + "=" + value + "'";
        if (!item.hasValue) return "'" + key + "' needs a value";
        std::uint8_t small = 0;
        if (key == "address" || key == "second-address") {
            if (!IsIpv4Text(value)) return NotAnAddress(key, value);
            (key == "address" ? plan.primary.address : second.address) = value;
            hasSecond = hasSecond || key == "second-address";
        } else if (key == "interface") {
            plan.primary.interfaceName = value;
        } else if (key == "second-interface") {
            second.interfaceName = value;
        } else if (key == "source-port" || key == "second-source-port") {
            std::uint16_t port = 0;
            if (!ParsePort(value, port) || port > 65535 - 4) return bad;
            (key == "source-port" ? plan.primary.sourcePort : second.sourcePort) = port;
        } else if (key == "video-port") {
            if (!ParsePort(value, plan.videoPort)) return bad;
        } else if (key == "audio-port") {
            if (!ParsePort(value, plan.audioPort)) return bad;
        } else if (key == "anc-port") {
            if (!ParsePort(value, plan.ancPort)) return bad;
        } else if (key == "ttl") {
            if (!ParseSmall(value, 255, small) || small == 0) return bad;
            plan.ttl = small;
        } else if (key == "dscp" || key == "video-dscp" || key == "audio-dscp" || key == "anc-dscp") {
            if (!ParseSmall(value, 63, small)) return bad + " (0 to 63)";
            if (key == "dscp" || key == "video-dscp") plan.videoDscp = small;
            if (key == "dscp" || key == "audio-dscp") plan.audioDscp = small;
            if (key == "dscp" || key == "anc-dscp") plan.ancDscp = small;
        } else if (key == "packets") {
            if (value == "standard") extended = false;
            else if (value == "extended") extended = true;
            else return bad + " (standard or extended)";
        } else if (key == "udp-size") {
            std::uint32_t size = 0;
            if (!ParseNumber(value, size)) return bad;
            udpSize = size;
        } else if (key == "pacing") {
            if (value == "wide") plan.pacing = Pacing::Wide;
            else if (value == "narrow") plan.pacing = Pacing::Narrow;
            else return bad + " (wide or narrow)";
        } else if (key == "clock") {
            if (value == "ptp") plan.clock = ClockChoice::Ptp;
            else if (value == "ptp-or-local") plan.clock = ClockChoice::PtpOrLocal;
            else if (value == "local") plan.clock = ClockChoice::Local;
            else return bad + " (ptp, ptp-or-local or local)";
        } else if (key == "ptp-socket") {
            plan.ptpSocket = value;
        } else if (key == "ptp-interface") {
            ptpInterface = value == "any" ? "" : value;
        } else if (key == "ptp-domain") {
            if (!ParseSmall(value, 127, plan.ptpDomain)) return bad + " (0 to 127)";
        } else if (key == "realtime") {
            if (!ParseSmall(value, 99, plan.realtimePriority)) return bad + " (0 to 99)";
        } else if (key == "segmentation") {
            if (value == "on") plan.primary.segmentation = second.segmentation = true;
            else if (value == "off") plan.primary.segmentation = second.segmentation = false;
            else return bad + " (on or off)";
        } else if (key == "sdp") {
            plan.sdpDirectory = value;
        }
    }
    const std::uint32_t limit = extended ? kExtendedLimit : kStandardLimit;
    plan.udpLimitBytes = limit;
    plan.udpPayloadBytes = udpSize.value_or(limit);
    if (plan.udpPayloadBytes > limit) {
        return "udp-size=" + std::to_string(plan.udpPayloadBytes) + " is above the " +
               (extended ? "extended" : "standard") + " UDP size limit of " + std::to_string(limit) + " bytes" +
               (extended ? "" : " (packets=extended allows 8960)");
    }
    if (plan.udpPayloadBytes < kSmallestUdpPayload) return "udp-size below " + std::to_string(kSmallestUdpPayload);
    if (std::string fault = CheckAudio(entry.audio); !fault.empty()) return fault;
    if (std::string fault = CheckPorts(entry, plan); !fault.empty()) return fault;
    plan.ptpInterface = ptpInterface.value_or(plan.primary.interfaceName);
    if (hasSecond) plan.secondary = second;
    else if (!second.interfaceName.empty() || second.sourcePort) return "a second path needs 'second-address'";
    return {};
}

}  // namespace kestrum::st2110
