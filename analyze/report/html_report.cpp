#include <algorithm>
#include <cstdio>
#include <map>

#include "analyze/report/text_report.h"

namespace kestrum::analyze {
namespace {

constexpr double kWidth = 760;
constexpr double kHeight = 220;
constexpr double kLeft = 60;
constexpr double kBottom = 30;

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

struct Frame {  // a plot's axes
    double x0, x1, y0, y1;
    double X(double x) const { return kLeft + (x1 > x0 ? (x - x0) / (x1 - x0) : 0) * (kWidth - kLeft - 10); }
    double Y(double y) const { return kHeight - kBottom - (y1 > y0 ? (y - y0) / (y1 - y0) : 0) * (kHeight - kBottom - 10); }
};

std::string Axes(const Frame& f, const std::string& xLabel, const std::string& yLabel) {
    std::string svg = "<line x1='" + Num(kLeft) + "' y1='" + Num(kHeight - kBottom) + "' x2='" + Num(kWidth - 10) +
                      "' y2='" + Num(kHeight - kBottom) + "' stroke='#444'/>";
    svg += "<line x1='" + Num(kLeft) + "' y1='10' x2='" + Num(kLeft) + "' y2='" + Num(kHeight - kBottom) +
           "' stroke='#444'/>";
    svg += "<text x='" + Num(kLeft) + "' y='" + Num(kHeight - 8) + "' font-size='11'>" + Num(f.x0) + "</text>";
    svg += "<text x='" + Num(kWidth - 60) + "' y='" + Num(kHeight - 8) + "' font-size='11'>" + Num(f.x1) + " " +
           Escaped(xLabel) + "</text>";
    svg += "<text x='2' y='20' font-size='11'>" + Num(f.y1) + "</text>";
    svg += "<text x='2' y='" + Num(kHeight - kBottom) + "' font-size='11'>" + Num(f.y0) + "</text>";
    svg += "<text x='2' y='" + Num(kHeight / 2) + "' font-size='11'>" + Escaped(yLabel) + "</text>";
    return svg;
}

std::string Open(const std::string& id) {
    return "<svg id='" + id + "' class='plot' xmlns='http://www.w3.org/2000/svg' width='" + Num(kWidth) +
           "' height='" + Num(kHeight) + "' viewBox='0 0 " + Num(kWidth) + " " + Num(kHeight) +
           "' style='background:#fff'>";
}

const char* kColours[] = {"#1565c0", "#c62828", "#2e7d32", "#6a1b9a", "#ef6c00", "#00838f"};

std::string Lines(const std::vector<const Series*>& series, const std::string& id, const std::string& yLabel,
                  const std::vector<double>& limits) {
    Frame f{0, 1e-9, 0, 1e-9};
    bool any = false;
    for (const Series* s : series) {
        for (std::size_t i = 0; i < s->values.size(); ++i) {
            if (!any) f = Frame{s->timesS[i], s->timesS[i], s->values[i], s->values[i]};
            any = true;
            f.x0 = std::min(f.x0, s->timesS[i]);
            f.x1 = std::max(f.x1, s->timesS[i]);
            f.y0 = std::min(f.y0, s->values[i]);
            f.y1 = std::max(f.y1, s->values[i]);
        }
    }
    for (double limit : limits) f.y1 = std::max(f.y1, limit);
    if (f.y0 > 0) f.y0 = 0;
    if (f.y1 <= f.y0) f.y1 = f.y0 + 1;
    std::string svg = Open(id) + Axes(f, "s", yLabel);
    for (double limit : limits)
        svg += "<line class='limit' x1='" + Num(kLeft) + "' x2='" + Num(kWidth - 10) + "' y1='" + Num(f.Y(limit)) +
               "' y2='" + Num(f.Y(limit)) + "' stroke='#c62828' stroke-dasharray='6 4'/>";
    for (std::size_t k = 0; k < series.size(); ++k) {
        std::string points;
        for (std::size_t i = 0; i < series[k]->values.size(); ++i)
            points += Num(f.X(series[k]->timesS[i])) + "," + Num(f.Y(series[k]->values[i])) + " ";
        svg += "<polyline fill='none' stroke-width='1.5' stroke='" + std::string(kColours[k % 6]) + "' points='" +
               points + "'/>";
    }
    return svg + "</svg>";
}

std::string Histogram(const std::vector<std::uint64_t>& bins, std::uint32_t cmax) {
    std::uint64_t most = 1;
    std::size_t used = std::max<std::size_t>(cmax + 2, 4);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        most = std::max(most, bins[i]);
        if (bins[i]) used = std::max(used, i + 2);
    }
    used = std::min(used, std::max<std::size_t>(bins.size(), 4));
    Frame f{0, static_cast<double>(used), 0, static_cast<double>(most)};
    std::string svg = Open("plot-cinst") + Axes(f, "Cinst", "packets");
    const double barWidth = (kWidth - kLeft - 10) / static_cast<double>(used);
    for (std::size_t i = 0; i < bins.size() && i < used; ++i) {
        const double top = f.Y(static_cast<double>(bins[i]));
        svg += "<rect x='" + Num(f.X(static_cast<double>(i)) + 1) + "' y='" + Num(top) + "' width='" +
               Num(barWidth - 2) + "' height='" + Num(kHeight - kBottom - top) + "' fill='" +
               (i > cmax ? "#c62828" : "#1565c0") + "'/>";
    }
    svg += "<line x1='" + Num(f.X(cmax + 1.0)) + "' x2='" + Num(f.X(cmax + 1.0)) + "' y1='10' y2='" +
           Num(kHeight - kBottom) + "' stroke='#c62828' stroke-dasharray='6 4'/>";
    return svg + "</svg>";
}

std::string Timeline(const Session& session) {
    std::map<std::string, int> rows;
    double end = std::max(session.Totals().durationS, 1e-3);
    for (const StreamResult* r : session.Results())
        for (const Fault& f : r->faults) rows.emplace(FaultName(f.kind), 0);
    int row = 0;
    for (auto& [name, index] : rows) index = row++;
    const double rowHeight = 18;
    const double height = 40 + rowHeight * std::max(row, 1);
    Frame f{0, end, 0, 1};
    std::string svg = "<svg id='plot-faults' class='plot' xmlns='http://www.w3.org/2000/svg' width='" + Num(kWidth) +
                      "' height='" + Num(height) + "' style='background:#fff'>";
    svg += "<line x1='" + Num(kLeft + 90) + "' y1='" + Num(height - 20) + "' x2='" + Num(kWidth - 10) + "' y2='" +
           Num(height - 20) + "' stroke='#444'/><text x='" + Num(kWidth - 80) + "' y='" + Num(height - 5) +
           "' font-size='11'>" + Num(end) + " s</text>";
    if (row == 0)
        svg += "<text x='" + Num(kLeft + 100) + "' y='24' font-size='13' fill='#2e7d32'>no faults</text>";
    for (const auto& [name, index] : rows)
        svg += "<text x='4' y='" + Num(20 + index * rowHeight + 4) + "' font-size='11'>" + Escaped(name) + "</text>";
    for (const StreamResult* r : session.Results()) {
        for (const Fault& fault : r->faults) {
            const double x = kLeft + 90 + (f.X((fault.arrivalNs - r->startTaiNs) / 1e9) - kLeft) * (kWidth - kLeft - 100) /
                                              (kWidth - kLeft - 10);
            svg += "<circle cx='" + Num(x) + "' cy='" + Num(20 + rows[FaultName(fault.kind)] * rowHeight) +
                   "' r='4' fill='#c62828'><title>" + Escaped(r->description.name + ": " + fault.detail) +
                   "</title></circle>";
        }
    }
    return svg + "</svg>";
}

}  // namespace

std::string HtmlReport(const Session& session, const std::string& source) {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>kestrum-analyze: " + Escaped(source) +
        "</title><style>body{font-family:sans-serif;margin:20px;background:#f4f4f4;color:#222}"
        "h2{margin-top:28px}.verdict{font-size:20px;padding:12px;border-radius:6px;color:#fff}"
        ".clean{background:#2e7d32}.faults{background:#c62828}svg.plot{display:block;margin:8px 0;"
        "border:1px solid #ccc}pre{background:#fff;padding:10px;border:1px solid #ccc;overflow-x:auto}</style>"
        "</head><body><h1>kestrum-analyze</h1><p>" +
        Escaped(source) + "</p>";
    html += std::string("<div class='verdict ") + (session.FaultCount() == 0 ? "clean" : "faults") + "'>" +
            Escaped(VerdictLine(session)) + "</div>";

    std::vector<const Series*> vrx;
    std::vector<double> vrxLimits;
    std::vector<const Series*> latency;
    const StreamResult* video = nullptr;
    for (const StreamResult* r : session.Results()) {
        latency.push_back(&r->latency);
        if (r->description.essence == Essence::kVideo && r->modelsRun) {
            if (!video) video = r;
            vrx.push_back(&r->vrx);
            const int type = static_cast<int>(r->description.typeDeclared ? r->description.declaredType
                                                                           : SenderType::kNarrow);
            vrxLimits.push_back(r->types[type].limits.vrxFull);
        }
    }
    html += "<h2>Virtual receiver buffer (VRX) over time</h2>" + Lines(vrx, "plot-vrx", "packets", vrxLimits);
    for (const StreamResult* r : session.Results())
        if (r->description.essence == Essence::kVideo && r->modelsRun)
            html += "<p class='read-schedule'>" + Escaped(r->description.name) + ": the receiver reads from " +
                    (r->readSchedule == "epoch" ? "each picture's time + TRO (epoch)" : "each picture's first packet (far-end)") +
                    ", since " + Escaped(r->readScheduleWhy) + "</p>";
    html += "<h2>Cinst histogram</h2>";
    if (video) {
        const int type = static_cast<int>(video->description.typeDeclared ? video->description.declaredType
                                                                         : SenderType::kNarrow);
        html += Histogram(video->cinstHistogram, video->types[type].limits.cmax);
    } else {
        html += Histogram({}, 4);
    }
    html += "<h2>Latency (arrival minus RTP time) over time</h2>" + Lines(latency, "plot-latency", "ms", {});
    html += "<p>";
    std::size_t k = 0;
    for (const StreamResult* r : session.Results())
        html += "<span style='color:" + std::string(kColours[k++ % 6]) + "'>&#9632; " + Escaped(r->description.name) +
                "</span> ";
    html += "</p><h2>Faults over time</h2>" + Timeline(session);
    html += "<h2>Summary</h2><pre>" + Escaped(TextReport(session, source)) + "</pre></body></html>\n";
    return html;
}

}  // namespace kestrum::analyze
