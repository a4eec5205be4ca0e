#include "outputs/gstreamer/engine/sdp_text.h"

#include <gio/gio.h>

namespace kestrum::gst_output {
namespace {

// Multicast destinations carry a TTL in the connection line.
std::string Connection(const std::string& address) {
    bool multicast = false;
    if (GInetAddress* parsed = g_inet_address_new_from_string(address.c_str())) {
        multicast = g_inet_address_get_is_multicast(parsed);
        g_object_unref(parsed);
    }
    return "c=IN IP4 " + address + (multicast ? "/32" : "") + "\r\n";
}

std::string Header(const std::string& address, const std::string& sessionName) {
    return "v=0\r\no=- 1 1 IN IP4 " + address + "\r\ns=" + sessionName + "\r\n" + Connection(address) +
           "t=0 0\r\n";
}

}  // namespace

std::string VideoSdp(const SdpVideo& video, const std::string& sessionName) {
    std::string rate = std::to_string(video.rateNumerator);
    if (video.rateDenominator != 1) rate += "/" + std::to_string(video.rateDenominator);
    return Header(video.address, sessionName) + "m=video " + std::to_string(video.port) + " RTP/AVP 96\r\n" +
           "a=rtpmap:96 raw/90000\r\n" + "a=fmtp:96 sampling=YCbCr-4:2:2; width=" + std::to_string(video.width) +
           "; height=" + std::to_string(video.height) + "; exactframerate=" + rate +
           "; depth=" + std::to_string(video.depth) +
           "; TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN;" +
           (video.interlaced ? " interlace;" : "") + "\r\n" + "a=mediaclk:direct=0\r\n";
}

std::string AudioSdp(const SdpAudio& audio, const std::string& sessionName) {
    return Header(audio.address, sessionName) + "m=audio " + std::to_string(audio.port) + " RTP/AVP 97\r\n" +
           "a=rtpmap:97 L24/" + std::to_string(audio.sampleRate) + "/" + std::to_string(audio.channels) + "\r\n" +
           "a=ptime:0.125\r\n" + "a=mediaclk:direct=0\r\n";
}

std::string AncSdp(const SdpAnc& anc, const std::string& sessionName) {
    const std::string pt = std::to_string(anc.payloadType);
    return Header(anc.address, sessionName) + "m=video " + std::to_string(anc.port) + " RTP/AVP " + pt + "\r\n" +
           "a=rtpmap:" + pt + " smpte291/90000\r\n" + "a=fmtp:" + pt + " DID_SDID={0x41,0x07}\r\n" +
           "a=mediaclk:direct=0\r\n";
}

}  // namespace kestrum::gst_output
