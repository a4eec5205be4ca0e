// Configuration text: entries separated by ';' or line ends, each a list of
// items separated by ',' and optionally ':' and the entry's names. See
// README.md for the items.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "outputs/common/config/presets.h"
#include "outputs/common/config/output_entry.h"
#include "outputs/common/format/frame_rate.h"

namespace kestrum::outputs {
namespace {

constexpr std::string_view kDefaultPreset = "1080i50";
constexpr std::uint32_t kMaxQueueDepth = 4096;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool ParseInt(std::string_view text, std::int32_t& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

bool ParseUnsigned(std::string_view text, std::uint32_t& value) {
    text = Trim(text);
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// Any double strtod reads in full, "nan" and "inf" included.
bool ParseDouble(std::string_view text, double& value) {
    const std::string copy(Trim(text));
    if (copy.empty()) return false;
    char* stop = nullptr;
    value = std::strtod(copy.c_str(), &stop);
    return stop == copy.c_str() + copy.size();
}

// "a/b" or a decimal number. Decimals that are a whole rate x 1000/1001 to the
// hundredth ("29.97", "59.94", "23.976") become that fraction exactly.
bool ParseRate(std::string_view text, double& rate) {
    if (auto slash = text.find('/'); slash != std::string_view::npos) {
        double numerator = 0;
        double denominator = 0;
        if (!ParseDouble(text.substr(0, slash), numerator) || !ParseDouble(text.substr(slash + 1), denominator))
            return false;
        rate = numerator / denominator;
        return true;
    }
    if (!ParseDouble(text, rate)) return false;
    if (IsThousandOneRate(rate)) {
        const RateFraction exact = FrameRateFraction(rate);
        rate = static_cast<double>(exact.numerator) / static_cast<double>(exact.denominator);
    }
    return true;
}

bool ParsePair(std::string_view text, char separator, std::string_view& first, std::string_view& second) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return false;
    first = text.substr(0, at);
    second = text.substr(at + 1);
    return true;
}

bool ParseFlag(std::string_view text, bool& flag) {
    std::int32_t value = 0;
    if (!ParseInt(text, value) || (value != 0 && value != 1)) return false;
    flag = value == 1;
    return true;
}

// One entry being built.
struct EntryBuilder {
    OutputEntry entry;
    std::string presetName;
    bool formatChanged = false;
    bool audioRateGiven = false;
    bool describesOutput = false;
    bool named = false;
};

class EntryParser {
public:
    EntryParser(GlobalOptions& options, const ConfigRules& rules) : options_(options), rules_(rules) {}

    // Returns an empty string on success, else what is wrong.
    std::string Parse(std::string_view text, EntryBuilder& out) {
        std::string_view items = text;
        std::string_view names;
        bool hasNames = false;
        if (auto colon = text.find(':'); colon != std::string_view::npos) {
            items = text.substr(0, colon);
            names = text.substr(colon + 1);
            hasNames = true;
        }
        bool first = true;
        while (true) {
            const auto comma = items.find(',');
            const std::string_view item = Trim(items.substr(0, comma));
            if (std::string problem = Item(item, first, out); !problem.empty()) return problem;
            first = false;
            if (comma == std::string_view::npos) break;
            items.remove_prefix(comma + 1);
        }
        if (hasNames) {
            out.describesOutput = true;
            out.named = true;
            std::string_view primary = names;
            std::string_view secondary;
            if (auto bar = names.find('|'); bar != std::string_view::npos) {
                primary = names.substr(0, bar);
                secondary = names.substr(bar + 1);
            }
            SetPrimaryName(out.entry.info, Trim(primary));
            SetSecondaryName(out.entry.info, Trim(secondary));
        }
        return {};
    }

private:
    std::string Item(std::string_view item, bool first, EntryBuilder& out) {
        if (item.empty()) return first ? std::string{} : "an empty item";
        if (item.front() == '@') return Global(item.substr(1));
        if (auto preset = FindPreset(item, rules_.productName)) {
            if (!first) return "the format '" + std::string(item) + "' must come first";
            out.entry = *preset;
            out.presetName = std::string(item);
            out.describesOutput = true;
            return {};
        }
        out.describesOutput = true;
        std::string_view key = item;
        std::string_view value;
        const bool hasValue = ParsePair(item, '=', key, value);
        key = Trim(key);
        value = Trim(value);
        if (IsOneOf(key, rules_.itemKeys)) {
            out.entry.extraItems.push_back({std::string(key), std::string(value), hasValue});
            return {};
        }
        if (std::string problem = Option(key, value, hasValue, out); !problem.empty()) return problem;
        return {};
    }

    std::string Global(std::string_view item) {
        std::string_view key = item;
        std::string_view value;
        const bool hasValue = ParsePair(item, '=', key, value);
        key = Trim(key);
        value = Trim(value);
        const std::string bad = "a bad value in '@" + std::string(item) + "'";
        if (key == "quiet") {
            bool quiet = true;
            if (hasValue && !ParseFlag(value, quiet)) return bad;
            options_.quiet = quiet;
        } else if (key == "capture" && hasValue) {
            options_.captureDirectory = std::string(value);
        } else if (key == "capture-frames" && hasValue) {
            std::uint32_t frames = 0;
            if (!ParseUnsigned(value, frames)) return bad;
            options_.captureFrames = frames;
        } else if (key == "depth" && hasValue) {
            std::uint32_t depth = 0;
            if (!ParseUnsigned(value, depth) || depth == 0 || depth > kMaxQueueDepth) return bad;
            options_.queueDepth = depth;
        } else if (IsOneOf(key, rules_.optionKeys)) {
            options_.extraOptions.push_back({std::string(key), std::string(value), hasValue});
        } else {
            return "an unknown option '@" + std::string(item) + "'";
        }
        return {};
    }

    static std::string Option(std::string_view key, std::string_view value, bool hasValue, EntryBuilder& out) {
        OutputEntry& e = out.entry;
        const std::string bad = "a bad value in '" + std::string(key) + "=" + std::string(value) + "'";
        auto integer = [&](std::int32_t& target) { return ParseInt(value, target); };
        if (!hasValue) {
            if (key == "usable") e.info.state = kOutputStateUsable;
            else if (key == "unusable") e.info.state = 0;
            else if (key == "progressive") SetMarkers(out, 0.0, 0.0);
            else if (key == "interlaced") SetMarkers(out, 0.5, 0.5);
            else if (key == "novbi") e.hasVbi = false;
            else if (key == "noevent") e.offersFrameEvent = false;
            else return "an unknown item '" + std::string(key) + "'";
            return {};
        }
        if (key == "state") {
            if (!integer(e.info.state)) return bad;
        } else if (key == "kind") {
            if (!integer(e.info.kind)) return bad;
        } else if (key == "size") {
            std::string_view w;
            std::string_view h;
            if (!ParsePair(value, 'x', w, h) || !ParseInt(w, e.video.width) || !ParseInt(h, e.video.height))
                return bad;
            out.formatChanged = true;
        } else if (key == "width") {
            if (!integer(e.video.width)) return bad;
            out.formatChanged = true;
        } else if (key == "height") {
            if (!integer(e.video.height)) return bad;
            out.formatChanged = true;
        } else if (key == "rate") {
            if (!ParseRate(value, e.video.frameRate)) return bad;
            if (!out.audioRateGiven) e.audio.frameRate = e.video.frameRate;
            out.formatChanged = true;
        } else if (key == "markers") {
            std::string_view a;
            std::string_view b;
            double ma = 0;
            double mb = 0;
            if (!ParsePair(value, '/', a, b) || !ParseDouble(a, ma) || !ParseDouble(b, mb)) return bad;
            SetMarkers(out, ma, mb);
        } else if (key == "field-order") {
            if (!integer(e.video.fieldOrder)) return bad;
            out.formatChanged = true;
        } else if (key == "pixels") {
            if (value == "8") e.offers16Bit = false;
            else if (value == "16") e.offers16Bit = true;
            else return bad;
        } else if (key == "vbi") {
            if (value == "none") e.hasVbi = false;
            else if (value == "yes") e.hasVbi = true;
            else return bad;
        } else if (key == "vbi-width") {
            if (value == "keep") {
                e.vbiWidth.reset();
            } else {
                std::int32_t width = 0;
                if (!integer(width)) return bad;
                e.vbiWidth = width;
            }
        } else if (key == "vbi-lines") {
            std::string_view a;
            std::string_view b;
            if (!ParsePair(value, '/', a, b) || !ParseInt(a, e.vbiLinesField1) || !ParseInt(b, e.vbiLinesField2))
                return bad;
        } else if (key == "vbi-10bit") {
            if (!integer(e.vbiTenBit)) return bad;
        } else if (key == "audio-rate") {
            if (!integer(e.audio.sampleRate)) return bad;
        } else if (key == "channels") {
            if (!integer(e.audio.channels)) return bad;
        } else if (key == "audio-frame-rate") {
            if (!ParseRate(value, e.audio.frameRate)) return bad;
            out.audioRateGiven = true;
        } else if (key == "event") {
            if (!ParseFlag(value, e.offersFrameEvent)) return bad;
        } else {
            return "an unknown option '" + std::string(key) + "'";
        }
        return {};
    }

    static void SetMarkers(EntryBuilder& out, double a, double b) {
        out.entry.video.progressiveMarkerA = a;
        out.entry.video.progressiveMarkerB = b;
        out.formatChanged = true;
    }

    static bool IsOneOf(std::string_view key, const std::vector<std::string_view>& keys) {
        for (std::string_view known : keys)
            if (key == known) return true;
        return false;
    }

    GlobalOptions& options_;
    const ConfigRules& rules_;
};

}  // namespace

ParsedConfig ParseConfiguration(std::string_view text, const ConfigRules& rules) {
    ParsedConfig parsed;
    std::size_t entryNumber = 0;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = Trim(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.empty() || line.front() == '#') continue;
        while (true) {
            const auto semicolon = line.find(';');
            const std::string_view entryText = Trim(line.substr(0, semicolon));
            if (!entryText.empty()) {
                ++entryNumber;
                EntryBuilder builder;
                builder.entry = *FindPreset(kDefaultPreset, rules.productName);
                builder.presetName = std::string(kDefaultPreset);
                GlobalOptions options = parsed.options;
                EntryParser parser(options, rules);
                if (std::string problem = parser.Parse(entryText, builder); !problem.empty()) {
                    parsed.issues.push_back({entryNumber, std::string(entryText), std::move(problem)});
                } else {
                    parsed.options = options;
                    if (builder.describesOutput) {
                        if (!builder.named && builder.formatChanged)
                            SetSecondaryName(builder.entry.info, FormatLabel(builder.entry.video));
                        parsed.entries.push_back(builder.entry);
                    }
                }
            }
            if (semicolon == std::string_view::npos) break;
            line.remove_prefix(semicolon + 1);
        }
    }
    return parsed;
}

}  // namespace kestrum::outputs
