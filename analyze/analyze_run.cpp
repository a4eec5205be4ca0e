#include "analyze/analyze_run.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "analyze/input/capture_files.h"
#include "analyze/input/matroska_file.h"
#include "analyze/input/packet_source.h"
#include "analyze/input/sdp_reader.h"
#include "analyze/report/text_report.h"
#include "analyze/session.h"

namespace kestrum::analyze {
namespace {

constexpr int kUnusable = 2;
constexpr std::size_t kMaxSdpBytes = 1 << 20;

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One description a path the file describes, named after the file (and the
// path's mid).
int ReadSdpFile(const std::string& path, std::vector<StreamDescription>& out, std::string& why) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = path + ": cannot be opened";
        return kUnusable;
    }
    std::string text(kMaxSdpBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxSdpBytes) {
        why = path + ": larger than an SDP file can be";
        return kUnusable;
    }
    std::string reason;
    if (ReadSdpPaths(text, out, reason) != 0) {
        why = path + ": SDP does not parse: " + reason;
        return kUnusable;
    }
    for (StreamDescription& d : out) d.name = BaseName(path) + (d.mid.empty() ? "" : " (" + d.mid + ")");
    return 0;
}

// A capture named *.mkv is the GStreamer output's Matroska file.
bool IsMatroskaName(const std::string& path) {
    if (path.size() < 5 || path[0] == '-') return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".mkv";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace

int ParseArguments(const std::vector<std::string>& arguments, RunOptions& options, std::string& why) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--json") {
            options.json = true;
        } else if (a == "--report" && hasValue) {
            options.htmlPath = arguments[++i];
        } else if (a == "--capture-files" && hasValue) {
            options.captureFiles = arguments[++i];
        } else if (a == "--live" && hasValue) {
            options.live = true;
            options.capture = arguments[++i];
        } else if ((a == "--tai-offset" || a == "--seconds") && hasValue) {
            char* end = nullptr;
            const double value = std::strtod(arguments[++i].c_str(), &end);
            if (end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6) {
                why = a + " takes a number of seconds";
                return kUnusable;
            }
            (a == "--tai-offset" ? options.taiOffsetS : options.liveSeconds) = value;
        } else if (a.size() > 4 && a.substr(a.size() - 4) == ".sdp") {
            options.sdpFiles.push_back(a);
        } else if (IsMatroskaName(a) && options.capture.empty() && options.matroska.empty()) {
            options.matroska = a;
        } else if (!a.empty() && a[0] != '-' && options.capture.empty()) {
            options.capture = a;
        } else {
            why = "unknown argument " + a +
                  " (usage: kestrum-analyze [--json] [--report FILE.html] [--tai-offset S] "
                  "(CAPTURE.pcap | --live INTERFACE [--seconds S]) STREAM.sdp... | --capture-files BASE | FILE.mkv)";
            return kUnusable;
        }
    }
    if (!options.captureFiles.empty() || !options.matroska.empty()) {
        if (!options.capture.empty() || !options.sdpFiles.empty() || options.live ||
            (!options.captureFiles.empty() && !options.matroska.empty())) {
            why = std::string(options.matroska.empty() ? "--capture-files" : "a Matroska file") +
                  " takes no capture, interface, SDP file or other file besides";
            return kUnusable;
        }
        return 0;
    }
    if (options.capture.empty()) {
        why = "no capture file or --live interface given";
        return kUnusable;
    }
    if (options.sdpFiles.empty()) {
        why = "no SDP file given: the streams to analyse are named by their SDP files";
        return kUnusable;
    }
    return 0;
}

namespace {

// The virtual output's capture files or the GStreamer output's Matroska
// file: no packets, only the signal.
int RunFiles(const RunOptions& options, std::string& out) {
    std::vector<StreamResult> results;
    std::string why;
    const std::string& source = options.matroska.empty() ? options.captureFiles : options.matroska;
    const int read = options.matroska.empty() ? AnalyzeCaptureFiles(source, results, why)
                                              : AnalyzeMatroskaFile(source, results, why);
    if (read != 0) {
        out = "kestrum-analyze: unusable input: " + why + "\n";
        return kUnusable;
    }
    Session session({}, 0);
    for (StreamResult& result : results) session.AddResult(std::move(result));
    out = options.json ? JsonReport(session, source) : TextReport(session, source);
    if (!options.htmlPath.empty() && !WriteFile(options.htmlPath, HtmlReport(session, source))) {
        out = "kestrum-analyze: the report " + options.htmlPath + " cannot be written\n";
        return kUnusable;
    }
    return session.FaultCount() == 0 ? 0 : 1;
}

}  // namespace

int Run(const RunOptions& options, std::string& out, const std::atomic<bool>& stop, std::FILE* progress) {
    if (!options.captureFiles.empty() || !options.matroska.empty()) return RunFiles(options, out);
    std::vector<StreamDescription> streams;
    for (const std::string& path : options.sdpFiles) {
        std::vector<StreamDescription> paths;
        std::string why;
        if (ReadSdpFile(path, paths, why) != 0) {
            out = "kestrum-analyze: unusable input: " + why + "\n";
            return kUnusable;
        }
        streams.insert(streams.end(), paths.begin(), paths.end());
    }
    PacketSource source;
    std::string why;
    if ((options.live ? source.OpenLive(options.capture, why) : source.OpenFile(options.capture, why)) != 0) {
        out = "kestrum-analyze: unusable input: " + why + "\n";
        return kUnusable;
    }
    Session session(streams, std::llround(options.taiOffsetS * 1e9));
    const auto started = std::chrono::steady_clock::now();
    auto lastProgress = started;
    Datagram datagram;
    for (;;) {
        if (options.live) {
            const auto now = std::chrono::steady_clock::now();
            const double elapsedS = std::chrono::duration<double>(now - started).count();
            if (stop.load() || (options.liveSeconds > 0 && elapsedS >= options.liveSeconds)) break;
            if (progress != nullptr && now - lastProgress >= std::chrono::seconds(1)) {
                lastProgress = now;
                std::fprintf(progress, "\r%.0f s: %llu datagrams (%.0f a second), %llu of the streams, %llu faults so far  ",
                             elapsedS, static_cast<unsigned long long>(session.Totals().datagrams),
                             elapsedS > 0 ? session.Totals().datagrams / elapsedS : 0.0,
                             static_cast<unsigned long long>(session.Totals().matched),
                             static_cast<unsigned long long>(session.FaultCount()));
                std::fflush(progress);
            }
        }
        const ReadResult result = source.Next(datagram, why);
        if (result == ReadResult::kEnd) break;
        if (result == ReadResult::kTimeout || result == ReadResult::kOther) continue;
        if (result == ReadResult::kError) {
            out = "kestrum-analyze: unusable input: " + options.capture + ": " + why + "\n";
            return kUnusable;
        }
        session.Datagram(datagram);
    }
    if (options.live && progress != nullptr) std::fprintf(progress, "\n");
    session.Totals().fragments = source.Fragments();
    if (options.live) session.Totals().kernelDrops = source.KernelDrops();
    session.Finish();
    if (session.Totals().matched == 0) {
        out = "kestrum-analyze: unusable input: " + options.capture + " holds no packet of the described streams (" +
              std::to_string(session.Totals().datagrams) + " UDP datagrams of other streams)\n";
        return kUnusable;
    }
    out = options.json ? JsonReport(session, options.capture) : TextReport(session, options.capture);
    if (!options.htmlPath.empty() && !WriteFile(options.htmlPath, HtmlReport(session, options.capture))) {
        out = "kestrum-analyze: the report " + options.htmlPath + " cannot be written\n";
        return kUnusable;
    }
    return session.FaultCount() == 0 ? 0 : 1;
}

}  // namespace kestrum::analyze
