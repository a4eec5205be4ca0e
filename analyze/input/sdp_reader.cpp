#include "analyze/input/sdp_reader.h"

#include <charconv>
#include <vector>

namespace kestrum::analyze {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool Number(std::string_view text, std::uint32_t& out) {
    text = Trim(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool Ipv4(std::string_view text, std::uint32_t& out) {
    out = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        std::uint32_t value = 0;
        if (dot == std::string_view::npos || !Number(text.substr(0, dot), value) || value > 255) return false;
        out = out << 8 | value;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return true;
}

// "60000/1001" or "25".
bool Rate(std::string_view text, std::uint32_t& numerator, std::uint32_t& denominator) {
    const std::size_t slash = text.find('/');
    denominator = 1;
    // Rates of real formats (60000/1001 at most) keep the cadence's exact
    // arithmetic within 64 bits.
    constexpr std::uint32_t kMost = 1000000;
    if (slash == std::string_view::npos) return Number(text, numerator) && numerator > 0 && numerator <= kMost;
    return Number(text.substr(0, slash), numerator) && Number(text.substr(slash + 1), denominator) && numerator > 0 &&
           denominator > 0 && numerator <= kMost && denominator <= kMost;
}

void ReadFormatParameter(std::string_view key, std::string_view value, StreamDescription& out, bool& bad) {
    std::uint32_t n = 0;
    if (key == "width") bad |= !Number(value, out.width);
    else if (key == "height") bad |= !Number(value, out.height);
    else if (key == "depth") bad |= !Number(value, out.depth);
    else if (key == "exactframerate") bad |= !Rate(value, out.rateNumerator, out.rateDenominator);
    else if (key == "interlace") out.interlaced = true;
    else if (key == "MAXUDP") bad |= !Number(value, out.maxUdpBytes);
    else if (key == "TROFF") {
        bad |= !Number(value, n);
        out.troS = n / 1e6;  // microseconds
    } else if (key == "TP") {
        out.typeDeclared = true;
        if (value == "2110TPN") out.declaredType = SenderType::kNarrow;
        else if (value == "2110TPNL") out.declaredType = SenderType::kNarrowLinear;
        else if (value == "2110TPW") out.declaredType = SenderType::kWide;
        else bad = true;
    } else if (key == "sampling") {
        bad |= value != "YCbCr-4:2:2";
    }
}

}  // namespace

int ReadSdp(std::string_view text, StreamDescription& out, std::string& why) {
    out = StreamDescription{};
    bool haveConnection = false;
    bool haveMedia = false;
    bool haveMap = false;
    std::string mapEncoding;
    bool badParameter = false;
    if (text.find('\0') != std::string_view::npos) {
        why = "not a text file";
        return 1;
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        if (line.size() < 2 || line[1] != '=') {
            why = "a line is not of the form x=...";
            return 1;
        }
        const std::string_view value = line.substr(2);
        if (line[0] == 'c') {
            // c=IN IP4 239.1.1.1/32
            if (value.substr(0, 7) != "IN IP4 ") {
                why = "the connection is not IPv4";
                return 1;
            }
            std::string_view address = value.substr(7);
            address = address.substr(0, address.find('/'));
            if (!Ipv4(Trim(address), out.destination)) {
                why = "the connection address does not parse";
                return 1;
            }
            haveConnection = true;
        } else if (line[0] == 'm') {
            // m=video 5004 RTP/AVP 96
            if (haveMedia) {
                why = "more than one media line (give one SDP file a stream)";
                return 1;
            }
            const std::size_t a = value.find(' ');
            const std::size_t b = a == std::string_view::npos ? a : value.find(' ', a + 1);
            const std::size_t c = b == std::string_view::npos ? b : value.find(' ', b + 1);
            std::uint32_t port = 0;
            std::uint32_t pt = 0;
            if (c == std::string_view::npos || !Number(value.substr(a + 1, b - a - 1), port) || port > 65535 ||
                !Number(value.substr(c + 1), pt) || pt > 127) {
                why = "the media line does not parse";
                return 1;
            }
            out.port = static_cast<std::uint16_t>(port);
            out.payloadType = static_cast<std::uint8_t>(pt);
            haveMedia = true;
        } else if (line[0] == 'a' && value.substr(0, 7) == "rtpmap:") {
            // a=rtpmap:96 raw/90000, L24/48000/2, smpte291/90000
            const std::size_t space = value.find(' ');
            if (space == std::string_view::npos) continue;
            std::string_view map = value.substr(space + 1);
            const std::size_t slash = map.find('/');
            if (slash == std::string_view::npos) {
                why = "the rtpmap has no clock rate";
                return 1;
            }
            mapEncoding = std::string(map.substr(0, slash));
            map.remove_prefix(slash + 1);
            const std::size_t slash2 = map.find('/');
            constexpr std::uint32_t kMostClockRate = 1000000;  // 90 kHz video, 48 or 96 kHz audio
            if (!Number(map.substr(0, slash2), out.clockRate) || out.clockRate == 0 || out.clockRate > kMostClockRate) {
                why = "the rtpmap's clock rate does not parse or is above 1 MHz";
                return 1;
            }
            out.channels = 1;
            if (slash2 != std::string_view::npos && (!Number(map.substr(slash2 + 1), out.channels) || out.channels == 0)) {
                why = "the rtpmap's channel count does not parse";
                return 1;
            }
            haveMap = true;
        } else if (line[0] == 'a' && value.substr(0, 5) == "fmtp:") {
            std::string_view parameters = value.substr(value.find(' ') == std::string_view::npos ? value.size()
                                                                                                : value.find(' ') + 1);
            while (!parameters.empty()) {
                const std::size_t semicolon = parameters.find(';');
                const std::string_view item = Trim(parameters.substr(0, semicolon));
                parameters.remove_prefix(semicolon == std::string_view::npos ? parameters.size() : semicolon + 1);
                const std::size_t equals = item.find('=');
                ReadFormatParameter(item.substr(0, equals),
                                    equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1), out,
                                    badParameter);
            }
        }
    }
    if (!haveConnection || !haveMedia || !haveMap) {
        why = !haveMedia ? "no media line" : !haveConnection ? "no connection line" : "no rtpmap";
        return 1;
    }
    if (badParameter) {
        why = "a format parameter does not parse";
        return 1;
    }
    if (mapEncoding == "raw") {
        out.essence = Essence::kVideo;
        if (out.width == 0 || out.height == 0 || out.rateNumerator == 0 || (out.depth != 8 && out.depth != 10) ||
            out.width % 2 != 0 || out.width > 7680 || out.height > 4320) {
            why = "the video format (width, height, depth, exactframerate) is missing or not 4:2:2 at 8 or 10 bits";
            return 1;
        }
    } else if (mapEncoding == "L24" || mapEncoding == "L16") {
        out.essence = Essence::kAudio;
        out.sampleBits = mapEncoding == "L24" ? 24 : 16;
        if (out.channels > 64) {
            why = "more than 64 audio channels";
            return 1;
        }
    } else if (mapEncoding == "smpte291") {
        out.essence = Essence::kAncillary;
    } else {
        why = "the encoding " + mapEncoding + " is not raw, L24, L16 or smpte291";
        return 1;
    }
    return 0;
}

}  // namespace kestrum::analyze
