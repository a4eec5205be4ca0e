// sink=st2110: SMPTE ST 2110-20 video (RFC 4175), -30 audio (L24, 125 us
// packets) and -40 ancillary data (RFC 8331) over UDP, one SDP file each.
//   address=A                      destination IPv4 address (127.0.0.1)
//   video-port=N, audio-port=N,    destination ports (5004, 5006, 5008)
//   anc-port=N
//   source-port=N                  video from N, audio N + 2, ancillary N + 4
//   mtu=N                          576 to 65000 (1500)
//   sdp=DIR                        where the SDP files go (/tmp/kestrum-sdp)
#include <gio/gio.h>

#include <fstream>
#include <optional>

#include "outputs/gstreamer/config/file_target.h"
#include "outputs/gstreamer/config/item_values.h"
#include "outputs/gstreamer/engine/pipeline.h"
#include "outputs/common/rtp/sdp.h"
#include "outputs/gstreamer/sinks/sink_kinds.h"

namespace kestrum::gst_output {
namespace {

constexpr std::uint32_t kMinMtu = 576;
constexpr std::uint32_t kMaxMtu = 65000;
constexpr std::uint8_t kVideoPayloadType = 96;
constexpr std::uint8_t kAudioPayloadType = 97;
constexpr std::uint8_t kAncPayloadType = 100;
constexpr gint64 kAudioPacketNs = 125000;  // 125 us: 16 channels fit a 1500-byte packet

bool IsIpv4Address(const std::string& text) {
    GInetAddress* address = g_inet_address_new_from_string(text.c_str());
    if (!address) return false;
    const bool ipv4 = g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4;
    g_object_unref(address);
    return ipv4;
}

// The local address packets to `destination` leave from (no packet is
// sent: a UDP socket is only connected); 127.0.0.1 when it cannot be told.
std::string SourceAddressFor(const std::string& destination, std::uint16_t port) {
    std::string source = "127.0.0.1";
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
    GSocketAddress* target = g_inet_socket_address_new_from_string(destination.c_str(), port);
    if (socket && target && g_socket_connect(socket, target, nullptr, nullptr)) {
        if (GSocketAddress* local = g_socket_get_local_address(socket, nullptr)) {
            gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(local)));
            source = text;
            g_free(text);
            g_object_unref(local);
        }
    }
    if (target) g_object_unref(target);
    if (socket) g_object_unref(socket);
    return source;
}

std::string WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return "cannot write '" + path + "'";
    file << text;
    file.close();
    if (!file) return "cannot write '" + path + "'";
    return {};
}

class St2110Sink final : public SinkKind {
public:
    std::string ReadItem(const outputs::ExtraItem& item) override {
        const std::string& key = item.key;
        const std::string& value = item.value;
        if (key == "address") {
            if (!IsIpv4Address(value)) return "'" + value + "' is not an IPv4 address";
            address_ = value;
        } else if (key == "video-port") {
            if (!ParsePort(value, videoPort_)) return BadValue(key, value);
        } else if (key == "audio-port") {
            if (!ParsePort(value, audioPort_)) return BadValue(key, value);
        } else if (key == "anc-port") {
            if (!ParsePort(value, ancPort_)) return BadValue(key, value);
        } else if (key == "source-port") {
            std::uint16_t port = 0;
            if (!ParsePort(value, port) || port > 65535 - 4) return BadValue(key, value);
            sourcePort_ = port;
        } else if (key == "mtu") {
            if (!ParseNumber(value, mtu_) || mtu_ < kMinMtu || mtu_ > kMaxMtu) return BadValue(key, value);
        } else if (key == "sdp") {
            sdpDirectory_ = value;
        }
        return {};
    }

    bool TakesAnc() const override { return true; }

    std::string AddVideo(Pipeline& pipeline, GstElement* from) override {
        GstElement* pay = nullptr;
        GstElement* sink = nullptr;
        if (std::string fault = pipeline.MakeElement("rtpvrawpay", pay); !fault.empty()) return fault;
        if (std::string fault = MakeUdpSink(pipeline, sink, videoPort_, 0); !fault.empty()) return fault;
        g_object_set(pay, "mtu", mtu_, "pt", guint{kVideoPayloadType}, nullptr);
        // RTP time is the running time in 90 kHz units, so that the
        // ancillary stream can carry the same timestamp.
        g_object_set(pay, "timestamp-offset", guint{0}, nullptr);
        if (std::string fault = pipeline.LinkChain({from, pay, sink}); !fault.empty()) return fault;
        const VideoShape& video = pipeline.Video();
        gst_rtp::SdpStream sdp = StreamOf(gst_rtp::SdpEssence::Video, videoPort_, kVideoPayloadType,
                                          pipeline.Name() + " video");
        sdp.width = static_cast<std::uint32_t>(video.width);
        sdp.height = static_cast<std::uint32_t>(video.height);
        sdp.rateNumerator = static_cast<std::uint32_t>(video.rateNumerator);
        sdp.rateDenominator = static_cast<std::uint32_t>(video.rateDenominator);
        sdp.depth = video.layout == PackedLayout::kUyvp ? 10 : 8;
        sdp.interlaced = video.interlaced;
        return WriteSdp(pipeline, "video", gst_rtp::SdpText(sdp));
    }

    std::string AddAudio(Pipeline& pipeline, const outputs::OutputEntry& entry, GstElement* from) override {
        GstElement* convert = nullptr;
        GstElement* filter = nullptr;
        GstElement* pay = nullptr;
        GstElement* sink = nullptr;
        if (std::string fault = pipeline.MakeElement("audioconvert", convert); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement("capsfilter", filter); !fault.empty()) return fault;
        if (std::string fault = pipeline.MakeElement("rtpL24pay", pay); !fault.empty()) return fault;
        if (std::string fault = MakeUdpSink(pipeline, sink, audioPort_, 2); !fault.empty()) return fault;
        CapsPtr s24(gst_caps_from_string("audio/x-raw,format=S24BE"));
        g_object_set(filter, "caps", s24.get(), nullptr);
        g_object_set(pay, "mtu", mtu_, "pt", guint{kAudioPayloadType}, "min-ptime", kAudioPacketNs, "max-ptime",
                     kAudioPacketNs, nullptr);
        if (std::string fault = pipeline.LinkChain({from, convert, filter, pay, sink}); !fault.empty()) return fault;
        gst_rtp::SdpStream sdp = StreamOf(gst_rtp::SdpEssence::Audio, audioPort_, kAudioPayloadType,
                                          pipeline.Name() + " audio");
        sdp.channels = static_cast<std::uint32_t>(entry.audio.channels);
        return WriteSdp(pipeline, "audio", gst_rtp::SdpText(sdp));
    }

    std::string AddAnc(Pipeline& pipeline, GstElement* from) override {
        GstElement* sink = nullptr;
        if (std::string fault = MakeUdpSink(pipeline, sink, ancPort_, 4); !fault.empty()) return fault;
        if (std::string fault = pipeline.LinkChain({from, sink}); !fault.empty()) return fault;
        gst_rtp::SdpStream sdp = StreamOf(gst_rtp::SdpEssence::Ancillary, ancPort_, kAncPayloadType,
                                          pipeline.Name() + " ancillary data");
        sdp.didSdid.push_back({0x41, 0x07});  // the SCTE 104 keep-alive
        return WriteSdp(pipeline, "anc", gst_rtp::SdpText(sdp));
    }

private:
    // A udpsink to `port`, sent from the source port + `sourceOffset` when
    // one is set.
    std::string MakeUdpSink(Pipeline& pipeline, GstElement*& sink, std::uint16_t port, gint sourceOffset) const {
        if (std::string fault = pipeline.MakeElement("udpsink", sink); !fault.empty()) return fault;
        g_object_set(sink, "host", address_.c_str(), "port", gint{port}, "sync", TRUE, "async", FALSE, nullptr);
        if (sourcePort_) g_object_set(sink, "bind-port", gint{*sourcePort_} + sourceOffset, nullptr);
        return {};
    }

    gst_rtp::SdpStream StreamOf(gst_rtp::SdpEssence essence, std::uint16_t port, std::uint8_t payloadType,
                                const std::string& sessionName) const {
        gst_rtp::SdpStream stream;
        stream.essence = essence;
        stream.sessionName = sessionName;
        stream.sessionId = static_cast<std::uint64_t>(g_get_real_time() / 1000000);
        stream.sourceAddress = SourceAddressFor(address_, port);
        stream.destinationAddress = address_;
        stream.port = port;
        stream.payloadType = payloadType;
        return stream;
    }

    std::string WriteSdp(Pipeline& pipeline, const char* essence, const std::string& text) const {
        g_mkdir_with_parents(sdpDirectory_.c_str(), 0755);
        const std::string path = sdpDirectory_ + "/" + pipeline.FileName() + "-" + essence + ".sdp";
        if (std::string fault = CheckFileTarget(path); !fault.empty()) return fault;
        if (std::string fault = WriteTextFile(path, text); !fault.empty()) return fault;
        pipeline.AddSdpFile(path);
        return {};
    }

    std::string address_ = "127.0.0.1";
    std::uint16_t videoPort_ = 5004;
    std::uint16_t audioPort_ = 5006;
    std::uint16_t ancPort_ = 5008;
    std::optional<std::uint16_t> sourcePort_;
    std::uint32_t mtu_ = 1500;
    std::string sdpDirectory_ = "/tmp/kestrum-sdp";
};

}  // namespace

std::unique_ptr<SinkKind> MakeSt2110Sink() { return std::make_unique<St2110Sink>(); }

}  // namespace kestrum::gst_output
