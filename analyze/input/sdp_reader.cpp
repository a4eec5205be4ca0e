/*
 * Turns the text of a session description into one StreamDescription a path, or into a nonzero
 * status and a sentence on what is wrong. ReadSdpPaths goes line by line: what comes before the
 * first media line fills a session Section, and a media line starts a copy of it that the lines
 * after it refine. ReadLine stores what a line says; FinishSection judges a section after the
 * whole text is read, so the order of the attributes does not matter to it. CheckGroup then holds
 * the sections of a duplicate group against each other.
 */
#include "analyze/input/sdp_reader.h"

#include <charconv>

#include "analyze/core/rfc4175.h"
#include "analyze/input/input_file.h"
#include <utility>
#include <vector>

namespace kestrum::analyze {
namespace {

// A carriage return goes from the back too, so CRLF files read like LF files. The result is a view
// into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Takes a whole unsigned decimal number and nothing else: from_chars accepts no sign here and
// reports overflow in ec, and the pointer test refuses leftovers. "5004" passes; "5004/2", "-1"
// and an empty text fail. After a failure `out` may hold the digits before the leftovers, so the
// result must be heeded.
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
    // Without a slash the rate is a whole number over 1. Zero is refused on both sides, so a
    // parsed fraction is a positive, finite rate.
    const std::size_t slash = text.find('/');
    denominator = 1;
    // Rates of real formats (60000/1001 at most) keep the cadence's exact
    // arithmetic within 64 bits.
    constexpr std::uint32_t kMost = 1000000;
    if (slash == std::string_view::npos) return Number(text, numerator) && numerator > 0 && numerator <= kMost;
    return Number(text.substr(0, slash), numerator) && Number(text.substr(slash + 1), denominator) && numerator > 0 &&
           denominator > 0 && numerator <= kMost && denominator <= kMost;
}

// Failures gather in `bad`, so the rest of the line is still read; FinishSection turns the flag
// into an error. A key without a branch here is passed over in silence.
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
        // Stored in seconds, so 630 becomes 0.00063. The field's default is negative, which keeps
        // a declared 0 apart from no TROFF.
        out.troS = n / 1e6;  // microseconds
    } else if (key == "TP") {
        out.typeDeclared = true;
        if (value == "2110TPN") out.declaredType = SenderType::kNarrow;
        else if (value == "2110TPNL") out.declaredType = SenderType::kNarrowLinear;
        else if (value == "2110TPW") out.declaredType = SenderType::kWide;
        else bad = true;
    } else if (key == "sampling") {
        // The even width asked for in FinishSection and the pixel pairs in AnalysisBytes rest on
        // 4:2:2.
        bad |= value != "YCbCr-4:2:2";
    }
}

// One media section as read so far; before the first media line, the
// session's lines, which every section starts from.
struct Section {
    // Starts out with defaults, so the flags below are what tells a missing line from one that
    // gave a default value.
    StreamDescription d;
    bool haveConnection = false;
    bool haveMap = false;
    bool badParameter = false;
    std::string mapEncoding;
};

// 0 when the line was taken; otherwise `why` says what is wrong with it.
int ReadLine(std::string_view line, Section& s, std::string& why) {
    StreamDescription& out = s.d;
    // The caller has checked for two characters with '=' as the second, so substr(2) cannot throw.
    // A line that no branch below knows returns 0 and changes nothing.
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
        s.haveConnection = true;
    } else if (line[0] == 'm') {
        // m=video 5004 RTP/AVP 96
        const std::size_t a = value.find(' ');
        // A failed search passes npos on, so testing c alone covers a line with too few fields. In
        // "video 5004 RTP/AVP 96" a is 5, b is 10 and c is 18.
        const std::size_t b = a == std::string_view::npos ? a : value.find(' ', a + 1);
        const std::size_t c = b == std::string_view::npos ? b : value.find(' ', b + 1);
        std::uint32_t port = 0;
        std::uint32_t pt = 0;
        // Number must use up the rest of the line, so a list of several payload types is refused.
        // The range checks make the narrowing casts below lossless.
        if (c == std::string_view::npos || !Number(value.substr(a + 1, b - a - 1), port) || port > 65535 ||
            !Number(value.substr(c + 1), pt) || pt > 127) {
            why = "the media line does not parse";
            return 1;
        }
        out.port = static_cast<std::uint16_t>(port);
        out.payloadType = static_cast<std::uint8_t>(pt);
    } else if (line[0] == 'a' && value.substr(0, 4) == "mid:") {
        out.mid = Printable(Trim(value.substr(4)));
    } else if (line[0] == 'a' && value.substr(0, 10) == "ts-refclk:") {
        out.refClock = Printable(Trim(value.substr(10)));
    } else if (line[0] == 'a' && value.substr(0, 7) == "rtpmap:") {
        // a=rtpmap:96 raw/90000, L24/48000/2, smpte291/90000
        const std::size_t space = value.find(' ');
        // Not an error yet: haveMap stays as it was, and FinishSection reports the lack if no
        // other rtpmap fills it.
        if (space == std::string_view::npos) return 0;
        std::string_view map = value.substr(space + 1);
        const std::size_t slash = map.find('/');
        if (slash == std::string_view::npos) {
            why = "the rtpmap has no clock rate";
            return 1;
        }
        s.mapEncoding = Printable(map.substr(0, slash));
        // "L24/48000/2" leaves "48000/2" here, which slash2 splits into the clock rate 48000 and 2
        // channels.
        map.remove_prefix(slash + 1);
        const std::size_t slash2 = map.find('/');
        constexpr std::uint32_t kMostClockRate = 1000000;  // 90 kHz video, 48 or 96 kHz audio
        if (!Number(map.substr(0, slash2), out.clockRate) || out.clockRate == 0 || out.clockRate > kMostClockRate) {
            why = "the rtpmap's clock rate does not parse or is above 1 MHz";
            return 1;
        }
        // The channel count may be left out and then means one, so "L24/48000" is mono.
        out.channels = 1;
        if (slash2 != std::string_view::npos && (!Number(map.substr(slash2 + 1), out.channels) || out.channels == 0)) {
            why = "the rtpmap's channel count does not parse";
            return 1;
        }
        s.haveMap = true;
    } else if (line[0] == 'a' && value.substr(0, 5) == "fmtp:") {
        std::string_view parameters =
            value.substr(value.find(' ') == std::string_view::npos ? value.size() : value.find(' ') + 1);
        while (!parameters.empty()) {
            const std::size_t semicolon = parameters.find(';');
            const std::string_view item = Trim(parameters.substr(0, semicolon));
            // Cut before the item is parsed, so each pass shortens the text and the loop ends. An
            // empty item, as after a trailing "; ", has an empty key that matches no parameter.
            parameters.remove_prefix(semicolon == std::string_view::npos ? parameters.size() : semicolon + 1);
            const std::size_t equals = item.find('=');
            ReadFormatParameter(item.substr(0, equals),
                                equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1), out,
                                s.badParameter);
        }
    }
    return 0;
}

// The section's stream, once all its lines are read.
int FinishSection(Section& s, std::string& why) {
    StreamDescription& out = s.d;
    if (!s.haveConnection || !s.haveMap) {
        why = !s.haveConnection ? "no connection line" : "no rtpmap";
        return 1;
    }
    if (s.badParameter) {
        why = "a format parameter does not parse";
        return 1;
    }
    if (s.mapEncoding == "raw") {
        out.essence = Essence::kVideo;
        // Width, height and rate start at 0, so a zero also means that the parameter was not
        // given.
        if (out.width == 0 || out.height == 0 || out.rateNumerator == 0 || (out.depth != 8 && out.depth != 10) ||
            out.width % 2 != 0 || out.width > 7680 || out.height > 4320) {
            why = "the video format (width, height, depth, exactframerate) is missing or not 4:2:2 at 8 or 10 bits";
            return 1;
        }
        if (out.interlaced && out.height % 2 != 0) {
            why = "an interlaced picture of " + std::to_string(out.height) + " lines does not hold two whole fields";
            return 1;
        }
    } else if (s.mapEncoding == "L24" || s.mapEncoding == "L16") {
        out.essence = Essence::kAudio;
        out.sampleBits = s.mapEncoding == "L24" ? 24 : 16;
        if (out.channels > 64) {
            why = "more than 64 audio channels";
            return 1;
        }
    } else if (s.mapEncoding == "smpte291") {
        out.essence = Essence::kAncillary;
    } else {
        why = "the encoding " + s.mapEncoding + " is not raw, L24, L16 or smpte291";
        return 1;
    }
    return 0;
}

// Leaves out what may differ between two paths of one stream, such as destination, port, payload
// type, sender type and reference clock.
bool SameFormat(const StreamDescription& a, const StreamDescription& b) {
    return a.essence == b.essence && a.clockRate == b.clockRate && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.interlaced == b.interlaced && a.rateNumerator == b.rateNumerator &&
           a.rateDenominator == b.rateDenominator && a.channels == b.channels && a.sampleBits == b.sampleBits;
}

// The mids of "a=group:DUP primary secondary".
std::vector<std::string> GroupMids(std::string_view mids) {
    std::vector<std::string> out;
    // Trimming in the condition swallows the blanks between names, so a run of them yields no
    // empty name.
    while (!(mids = Trim(mids)).empty()) {
        const std::size_t space = mids.find_first_of(" \t");
        // The a=mid values go through Printable as well, so CheckGroup can compare the two as
        // plain strings.
        out.push_back(Printable(mids.substr(0, space)));
        mids.remove_prefix(space == std::string_view::npos ? mids.size() : space);
    }
    return out;
}

// A duplicate group's sections: each named once, none outside it, the
// same stream on paths a capture can tell apart.
int CheckGroup(const std::vector<std::string>& mids, const std::vector<Section>& sections, std::string& why) {
    if (mids.empty()) {
        why = "the DUP group names no media section";
        return 1;
    }
    for (std::size_t i = 0; i < mids.size(); ++i) {
        // Ends at 1 just when one section has the name and no earlier entry repeats it. An earlier
        // entry adds 2, so a name given twice for one section makes 1 + 2 = 3 and is refused like
        // a mid shared by two sections.
        std::size_t found = 0;
        for (const Section& s : sections) found += s.d.mid == mids[i] ? 1 : 0;
        for (std::size_t j = 0; j < i; ++j) found += mids[j] == mids[i] ? 2 : 0;
        if (found != 1) {
            why = "the DUP group names " + mids[i] + ", which " +
                  (found == 0 ? "no media section has" : "is not one media section's alone");
            return 1;
        }
    }
    if (mids.size() > kMostPaths) {
        why = "the DUP group names " + std::to_string(mids.size()) + " paths; ST 2022-7 sends a stream on " +
              std::to_string(kMostPaths);
        return 1;
    }
    // The names are distinct by now and each matches one section, so equal counts mean that no
    // section is left over.
    if (sections.size() != mids.size()) {
        why = "a media section lies outside the DUP group (give one SDP file a stream)";
        return 1;
    }
    // Comparing formats with the first section is enough, as equality carries over; destination
    // and port need each pair.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const StreamDescription& a = sections[0].d;
        const StreamDescription& b = sections[i].d;
        if (!SameFormat(a, b)) {
            why = "the paths " + a.mid + " and " + b.mid + " of the DUP group describe different streams";
            return 1;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (sections[j].d.destination == b.destination && sections[j].d.port == b.port) {
                why = "the paths " + sections[j].d.mid + " and " + b.mid +
                      " of the DUP group share destination and port: their packets cannot be told apart";
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int ReadSdpPaths(std::string_view text, std::vector<StreamDescription>& out, std::string& why) {
    out.clear();
    if (text.find('\0') != std::string_view::npos) {
        why = "not a text file";
        return 1;
    }
    Section session;
    std::vector<Section> sections;
    bool haveGroup = false;
    std::vector<std::string> groupMids;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        if (line.size() < 2 || line[1] != '=') {
            why = "a line is not of the form x=...";
            return 1;
        }
        // Each media section starts from the session's lines (its
        // connection, in a plain description anything written before it).
        if (line[0] == 'm') {
            constexpr std::size_t kMostSections = 16;  // what is read before the file is refused
            if (sections.size() == kMostSections) {
                why = "more than " + std::to_string(kMostSections) + " media sections";
                return 1;
            }
            // Pushed before ReadLine runs, so the media line itself lands in the new section. From
            // here on `session` no longer changes.
            sections.push_back(session);
        }
        // Taken at session level, before the first media line; further down, ReadLine passes it
        // over. The bare form is let in so that CheckGroup can report an empty group.
        if (sections.empty() && (line == "a=group:DUP" || line.substr(0, 12) == "a=group:DUP ")) {
            if (haveGroup) {
                why = "more than one DUP group";
                return 1;
            }
            haveGroup = true;
            groupMids = GroupMids(line.substr(11));
            continue;
        }
        if (ReadLine(line, sections.empty() ? session : sections.back(), why) != 0) return 1;
    }
    if (sections.empty()) {
        why = "no media line";
        return 1;
    }
    if (!haveGroup && sections.size() > 1) {
        why = "more than one media line (give one SDP file a stream)";
        return 1;
    }
    for (Section& s : sections) {
        if (!haveGroup) s.d.mid.clear();  // a mid names a path only in a duplicate group
        if (FinishSection(s, why) != 0) {
            if (haveGroup) why = "the media section " + s.d.mid + ": " + why;
            return 1;
        }
    }
    if (haveGroup && CheckGroup(groupMids, sections, why) != 0) return 1;
    // Reached after the last check, so a failure leaves `out` empty. The paths follow the order of
    // the media lines, not that of the names in the group line.
    for (Section& s : sections) out.push_back(std::move(s.d));
    return 0;
}

std::uint64_t AnalysisBytes(const StreamDescription& d) {
    if (d.essence != Essence::kVideo) return 0;
    // Two pixels share a group: 1920x1080 at 10 bits, with RFC 4175's 5 bytes a group, takes 960 *
    // 5 * 1080 = 5,184,000 bytes.
    return std::uint64_t{d.width / 2} * PixelGroupBytes(d.depth) * d.height;
}

int ReadSdp(std::string_view text, StreamDescription& out, std::string& why) {
    std::vector<StreamDescription> paths;
    if (ReadSdpPaths(text, paths, why) != 0) return 1;
    // A group naming a single section passes as well. Unlike ReadSdpPaths, a failure here leaves
    // `out` as it was.
    if (paths.size() != 1) {
        why = "the description holds " + std::to_string(paths.size()) + " paths of a duplicate group";
        return 1;
    }
    out = std::move(paths.front());
    return 0;
}

}  // namespace kestrum::analyze
