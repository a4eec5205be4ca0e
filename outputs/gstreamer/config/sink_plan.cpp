#include "outputs/gstreamer/config/sink_plan.h"

#include <gio/gio.h>

#include <charconv>

#include "platform/kernel/bounded_file.h"

namespace kestrum::gst_output {
namespace {

constexpr std::size_t kMaxTailBytes = 64 * 1024;
constexpr std::uint32_t kMinMtu = 576;
constexpr std::uint32_t kMaxMtu = 65000;
constexpr std::uint32_t kMaxLead = 16;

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

bool IsIpv4Address(const std::string& text) {
    GInetAddress* address = g_inet_address_new_from_string(text.c_str());
    if (!address) return false;
    const bool ipv4 = g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4;
    g_object_unref(address);
    return ipv4;
}

std::string ReadTail(const std::string& path, std::string& tail) {
    const kernel::FileReadResult result = kernel::ReadBoundedFile(path.c_str(), kMaxTailBytes, tail);
    if (result.status != kernel::FileReadStatus::kRead)
        return "pipeline tail file '" + path + "' " + kernel::DescribeFileReadFault(result);
    return {};
}

}  // namespace

std::vector<std::string_view> SinkItemKeys() {
    return {"sink",     "address",  "video-port", "audio-port",      "anc-port",        "source-port", "mtu",
            "sdp",      "file",     "video-sink", "audio-sink",      "video-tail-file", "audio-tail-file",
            "lead"};
}

std::vector<std::string_view> LibraryOptionKeys() { return {"clock", "ptp-domain", "ptp-timeout"}; }

const char* SinkName(SinkKind kind) {
    switch (kind) {
        case SinkKind::kPreview: return "preview";
        case SinkKind::kSt2110: return "st2110";
        case SinkKind::kFile: return "file";
        case SinkKind::kPipeline: return "pipeline";
    }
    return "?";
}

std::string ReadSinkPlan(const outputs::OutputEntry& entry, SinkPlan& plan) {
    std::string videoTailFile;
    std::string audioTailFile;
    for (const outputs::ExtraItem& item : entry.extraItems) {
        const std::string& key = item.key;
        const std::string& value = item.value;
        const std::string bad = "a bad value in '" + key + "=" + value + "'";
        if (!item.hasValue) return "'" + key + "' needs a value";
        if (key == "sink") {
            if (value == "preview") plan.kind = SinkKind::kPreview;
            else if (value == "st2110") plan.kind = SinkKind::kSt2110;
            else if (value == "file") plan.kind = SinkKind::kFile;
            else if (value == "pipeline") plan.kind = SinkKind::kPipeline;
            else return "an unknown sink '" + value + "' (preview, st2110, file or pipeline)";
        } else if (key == "address") {
            if (!IsIpv4Address(value)) return "'" + value + "' is not an IPv4 address";
            plan.address = value;
        } else if (key == "video-port") {
            if (!ParsePort(value, plan.videoPort)) return bad;
        } else if (key == "audio-port") {
            if (!ParsePort(value, plan.audioPort)) return bad;
        } else if (key == "anc-port") {
            if (!ParsePort(value, plan.ancPort)) return bad;
        } else if (key == "source-port") {
            std::uint16_t port = 0;
            if (!ParsePort(value, port) || port > 65535 - 4) return bad;
            plan.sourcePort = port;
        } else if (key == "mtu") {
            if (!ParseNumber(value, plan.mtu) || plan.mtu < kMinMtu || plan.mtu > kMaxMtu) return bad;
        } else if (key == "sdp") {
            plan.sdpDirectory = value;
        } else if (key == "file") {
            plan.filePath = value;
        } else if (key == "video-sink") {
            plan.videoSink = value;
        } else if (key == "audio-sink") {
            plan.audioSink = value;
        } else if (key == "video-tail-file") {
            videoTailFile = value;
        } else if (key == "audio-tail-file") {
            audioTailFile = value;
        } else if (key == "lead") {
            if (!ParseNumber(value, plan.lead) || plan.lead == 0 || plan.lead > kMaxLead) return bad;
        }
    }
    if (plan.kind == SinkKind::kFile && plan.filePath.empty()) return "the file sink needs 'file=PATH'";
    if (plan.kind == SinkKind::kPipeline) {
        if (videoTailFile.empty() && audioTailFile.empty())
            return "the pipeline sink needs 'video-tail-file=PATH' or 'audio-tail-file=PATH'";
        if (!videoTailFile.empty())
            if (std::string fault = ReadTail(videoTailFile, plan.videoTail); !fault.empty()) return fault;
        if (!audioTailFile.empty())
            if (std::string fault = ReadTail(audioTailFile, plan.audioTail); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace kestrum::gst_output
