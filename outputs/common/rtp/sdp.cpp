#include "outputs/common/rtp/sdp.h"

#include <cstdio>

namespace kestrum::rtp {
namespace {

std::string Hex2(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string RateText(uint32_t numerator, uint32_t denominator) {
    if (denominator <= 1) return std::to_string(numerator);
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string MediaLines(const SdpStream& s) {
    const std::string pt = std::to_string(s.payloadType);
    const std::string port = std::to_string(s.port);
    std::string text;
    switch (s.essence) {
    case SdpEssence::Video:
        text += "m=video " + port + " RTP/AVP " + pt + "\r\n";
        text += "a=rtpmap:" + pt + " raw/90000\r\n";
        text += "a=fmtp:" + pt + " sampling=YCbCr-4:2:2; width=" + std::to_string(s.width) +
                "; height=" + std::to_string(s.height) +
                "; exactframerate=" + RateText(s.rateNumerator, s.rateDenominator) +
                "; depth=" + std::to_string(s.depth) +
                "; TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=" + s.senderType;
        if (s.interlaced) text += "; interlace";
        text += "\r\n";
        break;
    case SdpEssence::Audio:
        text += "m=audio " + port + " RTP/AVP " + pt + "\r\n";
        text += "a=rtpmap:" + pt + " L24/" + std::to_string(s.sampleRate) + "/" + std::to_string(s.channels) + "\r\n";
        text += "a=ptime:" + s.packetTimeMs + "\r\n";
        break;
    case SdpEssence::Ancillary:
        text += "m=video " + port + " RTP/AVP " + pt + "\r\n";
        text += "a=rtpmap:" + pt + " smpte291/90000\r\n";
        if (!s.didSdid.empty()) {
            text += "a=fmtp:" + pt + " ";
            for (size_t i = 0; i < s.didSdid.size(); ++i) {
                if (i > 0) text += "; ";
                text += "DID_SDID={" + Hex2(s.didSdid[i].did) + "," + Hex2(s.didSdid[i].sdid) + "}";
            }
            text += "\r\n";
        }
        break;
    }
    return text;
}

std::string ConnectionLine(const std::string& destination, uint8_t ttl) {
    std::string line = "c=IN IP4 " + destination;
    if (IsMulticastIpv4(destination)) line += "/" + std::to_string(ttl);
    return line + "\r\n";
}

// The attributes after the media lines that every media section carries.
std::string SectionAttributes(const SdpStream& s, const std::string& source, const std::string& destination) {
    std::string text;
    // A multicast receiver joins only this sender's packets.
    if (IsMulticastIpv4(destination))
        text += "a=source-filter: incl IN IP4 " + destination + " " + source + "\r\n";
    if (!s.tsRefClk.empty()) text += "a=ts-refclk:" + s.tsRefClk + "\r\n";
    text += "a=mediaclk:direct=0\r\n";
    return text;
}

}  // namespace

bool IsMulticastIpv4(const std::string& address) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    return a >= 224 && a <= 239;
}

std::string SdpText(const SdpStream& s) {
    std::string text;
    text += "v=0\r\n";
    text += "o=- " + std::to_string(s.sessionId) + " " + std::to_string(s.sessionId) + " IN IP4 " +
            s.sourceAddress + "\r\n";
    text += "s=" + s.sessionName + "\r\n";
    if (!s.secondPath) {
        text += ConnectionLine(s.destinationAddress, s.ttl);
        text += "t=0 0\r\n";
        text += MediaLines(s) + SectionAttributes(s, s.sourceAddress, s.destinationAddress);
        return text;
    }
    text += "t=0 0\r\n";
    text += "a=group:DUP primary secondary\r\n";
    // One media section a path, each with its own connection line.
    text += MediaLines(s) + ConnectionLine(s.destinationAddress, s.ttl) +
            SectionAttributes(s, s.sourceAddress, s.destinationAddress) + "a=mid:primary\r\n";
    text += MediaLines(s) + ConnectionLine(s.secondPath->destinationAddress, s.ttl) +
            SectionAttributes(s, s.secondPath->sourceAddress, s.secondPath->destinationAddress) +
            "a=mid:secondary\r\n";
    return text;
}

}  // namespace kestrum::rtp
