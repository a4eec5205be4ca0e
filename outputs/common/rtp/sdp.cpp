#include "outputs/common/rtp/sdp.h"

#include <cstdio>

namespace kestrum::rtp {
namespace {

constexpr uint32_t kStandardUdpBytes = 1460;

std::string Hex2(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string RateText(uint32_t numerator, uint32_t denominator) {
    if (denominator <= 1) return std::to_string(numerator);
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string MediaLine(const SdpStream& s) {
    const char* media = s.essence == SdpEssence::Audio ? "audio" : "video";
    return "m=" + std::string(media) + " " + std::to_string(s.port) + " RTP/AVP " + std::to_string(s.payloadType) +
           "\r\n";
}

// The payload's own attributes: rtpmap, fmtp and ptime.
std::string FormatLines(const SdpStream& s) {
    const std::string pt = std::to_string(s.payloadType);
    std::string text;
    switch (s.essence) {
    case SdpEssence::Video:
        text += "a=rtpmap:" + pt + " raw/90000\r\n";
        text += "a=fmtp:" + pt + " sampling=YCbCr-4:2:2; width=" + std::to_string(s.width) +
                "; height=" + std::to_string(s.height) +
                "; exactframerate=" + RateText(s.rateNumerator, s.rateDenominator) +
                "; depth=" + std::to_string(s.depth) +
                "; TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=" + s.senderType;
        if (s.interlaced) text += "; interlace";
        if (s.maxUdpBytes != kStandardUdpBytes) text += "; MAXUDP=" + std::to_string(s.maxUdpBytes);
        if (s.troffUs) text += "; TROFF=" + std::to_string(*s.troffUs);
        // Every parameter ends with "; ", the last one too, as ST 2110-20 writes them.
        text += "; \r\n";
        break;
    case SdpEssence::Audio:
        text += "a=rtpmap:" + pt + " L24/" + std::to_string(s.sampleRate) + "/" + std::to_string(s.channels) + "\r\n";
        text += "a=ptime:" + s.packetTimeMs + "\r\n";
        break;
    case SdpEssence::Ancillary:
        text += "a=rtpmap:" + pt + " smpte291/90000\r\n";
        // ST 2110-40: the version this stream keeps (without a TM= timing
        // model, the 2018 one) and the video's frame rate.
        text += "a=fmtp:" + pt + " ";
        for (const DidSdid& kind : s.didSdid)
            text += "DID_SDID={" + Hex2(kind.did) + "," + Hex2(kind.sdid) + "}; ";
        text += "SSN=ST2110-40:2018; exactframerate=" + RateText(s.rateNumerator, s.rateDenominator) + "; \r\n";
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
        text += MediaLine(s) + FormatLines(s) + SectionAttributes(s, s.sourceAddress, s.destinationAddress);
        return text;
    }
    text += "t=0 0\r\n";
    text += "a=group:DUP primary secondary\r\n";
    // One media section a path, each with its own connection line, which
    // RFC 4566 places before the section's attributes.
    text += MediaLine(s) + ConnectionLine(s.destinationAddress, s.ttl) + FormatLines(s) +
            SectionAttributes(s, s.sourceAddress, s.destinationAddress) + "a=mid:primary\r\n";
    text += MediaLine(s) + ConnectionLine(s.secondPath->destinationAddress, s.ttl) + FormatLines(s) +
            SectionAttributes(s, s.secondPath->sourceAddress, s.secondPath->destinationAddress) +
            "a=mid:secondary\r\n";
    return text;
}

}  // namespace kestrum::rtp
