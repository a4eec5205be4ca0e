#include "analyze/analyze_run.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "analyze/input/capture_files.h"
#include "analyze/input/input_file.h"
#include "analyze/input/matroska_file.h"
#include "analyze/input/packet_source.h"
#include "analyze/input/sdp_reader.h"
#include "analyze/report/text_report.h"
#include "analyze/report/verdict.h"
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
int ReadSdpFile(const std::string& path, std::vector<StreamDescription>& out, std::string& why,
                std::vector<SdpText>& texts) {
    if (CheckInputFile(path, why) != 0) return kUnusable;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = Printable(path) + ": cannot be opened";
        return kUnusable;
    }
    std::string text(kMaxSdpBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxSdpBytes) {
        why = Printable(path) + ": larger than an SDP file can be";
        return kUnusable;
    }
    std::string reason;
    if (ReadSdpPaths(text, out, reason) != 0) {
        why = Printable(path) + ": SDP does not parse: " + reason;
        return kUnusable;
    }
    for (StreamDescription& d : out) d.name = Printable(BaseName(path)) + (d.mid.empty() ? "" : " (" + d.mid + ")");
    texts.push_back({Printable(BaseName(path)), std::move(text)});  // for the HTML page
    return 0;
}

std::string AddressText(const StreamDescription& d) {
    return std::to_string(d.destination >> 24) + "." + std::to_string(d.destination >> 16 & 255) + "." +
           std::to_string(d.destination >> 8 & 255) + "." + std::to_string(d.destination & 255) + ":" +
           std::to_string(d.port);
}

// The capture gives each packet to the stream of its destination: two
// descriptions of one destination (an old SDP file beside the new one)
// would split one stream's packets between them.
int CheckDestinations(const std::vector<StreamDescription>& streams, const std::vector<std::string>& files,
                      std::string& why) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (streams[i].destination != streams[j].destination || streams[i].port != streams[j].port) continue;
            why = Printable(files[j]) + " and " + Printable(files[i]) + " both describe the destination " +
                  AddressText(streams[i]) + ": give one SDP file a stream";
            return kUnusable;
        }
    }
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

std::string UsageText() {
    return "usage: kestrum-analyze [--json] [--report FILE.html] [--tai-offset S] [--receiver MODEL] CAPTURE.pcap STREAM.sdp...\n"
           "       kestrum-analyze [--json] [--report FILE.html] --live INTERFACE [--seconds S] STREAM.sdp...\n"
           "       kestrum-analyze [--json] [--report FILE.html] --capture-files BASE\n"
           "       kestrum-analyze [--json] [--report FILE.html] FILE.mkv\n"
           "       kestrum-analyze --help | -h | --version\n"
           "\n"
           "Proves that every picture, sample and keep-alive of Kestrum's signal arrived, and when: from a\n"
           "capture (pcap or pcapng) or an interface with one SDP file a stream, from the virtual output's\n"
           "capture files BASE.y4m, BASE.wav and BASE.anc.txt, or from the GStreamer output's Matroska file.\n"
           "\n"
           "  --json              the report as JSON instead of text\n"
           "  --report FILE.html  an HTML report with plots besides\n"
           "  --tai-offset S      TAI minus UTC of the capturing clock (37 s when not given)\n"
           "  --live INTERFACE    read the interface through libpcap until Ctrl+C\n"
           "  --seconds S         with --live: stop after S seconds\n"
           "  --receiver MODEL    where the ST 2110-21 receiver reads from: epoch (each picture's time\n"
           "                      plus TRO, for a capture beside a PTP-locked sender), far-end (from the\n"
           "                      earliest picture, after a chain) or auto (the default)\n"
           "  --capture-files BASE  the virtual output's capture files\n"
           "\n"
           "Ctrl+C or SIGTERM ends any reading; what was read is judged. Exit status: 0 clean, 1 faults\n"
           "found, 2 the input cannot be used (one line on standard error says why).\n";
}

std::string VersionText() { return std::string("kestrum-analyze ") + AnalyzerVersion() + "\n"; }

int ParseArguments(const std::vector<std::string>& arguments, RunOptions& options, std::string& why) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--help" || a == "-h") {
            options.help = true;
            return 0;
        } else if (a == "--version") {
            options.version = true;
            return 0;
        } else if (a == "--json") {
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
        } else if (a == "--receiver" && hasValue) {
            if (!ReadScheduleFromName(arguments[++i], options.receiver)) {
                why = "--receiver takes epoch, far-end or auto";
                return kUnusable;
            }
        } else if (a.size() > 4 && a.substr(a.size() - 4) == ".sdp") {
            options.sdpFiles.push_back(a);
        } else if (IsMatroskaName(a) && options.capture.empty() && options.matroska.empty()) {
            options.matroska = a;
        } else if (!a.empty() && a[0] != '-' && options.capture.empty()) {
            options.capture = a;
        } else {
            why = "unknown argument " + Printable(a) + " (kestrum-analyze --help says how it is used)";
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
int RunFiles(const RunOptions& options, std::string& out, const std::atomic<bool>& stop) {
    std::vector<StreamResult> results;
    std::string why;
    const std::string source = Printable(options.matroska.empty() ? options.captureFiles : options.matroska);
    const int read = options.matroska.empty()
                         ? AnalyzeCaptureFiles(options.captureFiles, results, why, stop)
                         : (CheckInputFile(options.matroska, why) != 0 ? 1
                                                                     : AnalyzeMatroskaFile(options.matroska, results, why, stop));
    if (read != 0) {
        out = "kestrum-analyze: unusable input: " + Printable(why) + "\n";
        return kUnusable;
    }
    Session session({}, 0);
    session.Totals().interrupted = stop.load();
    for (StreamResult& result : results) session.AddResult(std::move(result));
    out = options.json ? JsonReport(session, source) : TextReport(session, source);
    if (!options.htmlPath.empty() && !WriteFile(options.htmlPath, HtmlReport(session, source))) {
        out = "kestrum-analyze: the report " + Printable(options.htmlPath) + " cannot be written\n";
        return kUnusable;
    }
    return JudgeSession(session).status;
}

}  // namespace

int Run(const RunOptions& options, std::string& out, const std::atomic<bool>& stop, std::FILE* progress) {
    if (!options.captureFiles.empty() || !options.matroska.empty()) return RunFiles(options, out, stop);
    std::vector<StreamDescription> streams;
    std::vector<std::string> streamFiles;  // the SDP file of each
    std::vector<SdpText> sdpTexts;
    std::string why;
    for (const std::string& path : options.sdpFiles) {
        std::vector<StreamDescription> paths;
        if (ReadSdpFile(path, paths, why, sdpTexts) != 0) {
            out = "kestrum-analyze: unusable input: " + Printable(why) + "\n";
            return kUnusable;
        }
        streams.insert(streams.end(), paths.begin(), paths.end());
        streamFiles.insert(streamFiles.end(), paths.size(), path);
    }
    std::uint64_t analysisBytes = 0;
    for (const StreamDescription& d : streams) analysisBytes += AnalysisBytes(d);
    if (analysisBytes > kMostAnalysisBytes) {
        out = "kestrum-analyze: unusable input: the SDP files describe " + std::to_string(streams.size()) +
              " streams whose pictures take " + std::to_string(analysisBytes >> 20) + " MiB, above the " +
              std::to_string(kMostAnalysisBytes >> 20) + " MiB an analysis may hold\n";
        return kUnusable;
    }
    if (CheckDestinations(streams, streamFiles, why) != 0 ||
        (!options.live && CheckInputFile(options.capture, why) != 0)) {
        out = "kestrum-analyze: unusable input: " + Printable(why) + "\n";
        return kUnusable;
    }
    PacketSource source;
    if ((options.live ? source.OpenLive(options.capture, why) : source.OpenFile(options.capture, why)) != 0) {
        out = "kestrum-analyze: unusable input: " + Printable(why) + "\n";
        return kUnusable;
    }
    const std::string capture = Printable(options.capture);
    Session session(streams, std::llround(options.taiOffsetS * 1e9), options.receiver);
    const auto started = std::chrono::steady_clock::now();
    auto lastProgress = started;
    Datagram datagram;
    for (;;) {
        if (stop.load()) {
            session.Totals().interrupted = !options.live;  // a live capture ends so
            break;
        }
        if (options.live) {
            const auto now = std::chrono::steady_clock::now();
            const double elapsedS = std::chrono::duration<double>(now - started).count();
            if (options.liveSeconds > 0 && elapsedS >= options.liveSeconds) break;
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
            if (options.live) {
                out = "kestrum-analyze: unusable input: " + capture + ": " + Printable(why) + "\n";
                return kUnusable;
            }
            // A file read up to a cut or damaged record: what came before
            // it is the capture.
            session.Totals().damagedEnd = Printable(why);
            break;
        }
        session.Datagram(datagram);
    }
    if (options.live && progress != nullptr) std::fprintf(progress, "\n");
    SessionTotals& totals = session.Totals();
    totals.fragments = source.Fragments();
    totals.snapshotBytes = source.SnapshotBytes();
    if (options.live) totals.dropsKnown = source.CaptureDrops(totals.kernelDrops, totals.interfaceDrops);
    session.Finish();
    if (totals.matched == 0 && totals.interrupted) {
        out = "kestrum-analyze: unusable input: " + capture + ": stopped before any packet of the described streams "
              "was read\n";
        return kUnusable;
    }
    if (totals.matched == 0) {
        out = "kestrum-analyze: unusable input: " + capture + " holds no packet of the described streams (" +
              std::to_string(totals.datagrams) + " UDP datagrams of other streams" +
              (totals.damagedEnd.empty() ? "" : "; it ends in a cut or damaged record: " + totals.damagedEnd) +
              ")\n";
        return kUnusable;
    }
    out = options.json ? JsonReport(session, capture) : TextReport(session, capture);
    if (!options.htmlPath.empty() && !WriteFile(options.htmlPath, HtmlReport(session, capture, sdpTexts))) {
        out = "kestrum-analyze: the report " + Printable(options.htmlPath) + " cannot be written\n";
        return kUnusable;
    }
    return JudgeSession(session).status;
}

}  // namespace kestrum::analyze
