/*
 * Builds the report of a session as one HTML page with its style and plots inline, so it needs no
 * other file and no script. HtmlReport joins the sections in reading order; the helpers return
 * pieces of markup and share no changing state. A plot drawn through a Frame follows one path: the
 * data set the range, Pad widens it, Open and Axes start the drawing, and curves or bars and
 * limits go on top before the svg element is closed. Outside text passes through Escaped, often by
 * way of Text or Cell. The packet timing plots appear when the session came from the network.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "analyze/report/text_report.h"
#include "analyze/report/verdict.h"

namespace kestrum::analyze {
namespace {

// In SVG units, the margins leave a plot area from 70 to 740 across and from 14 to 200 down, with
// room at the left and below for the labels. Timeline sets its own height and a wider left margin.
constexpr double kWidth = 760;
constexpr double kHeight = 240;
constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr double kTop = 14;
constexpr double kBottom = 40;
constexpr std::size_t kFaultsShown = 20;  // per stream; the rest in a collapsed list

// Makes text fit for element content and quoted attributes, hence both quote signs. Newlines and
// tabs stay for the pre blocks; the other control characters below 0x20 show as U+FFFD, since HTML
// does not allow them. The cast keeps UTF-8 bytes from 0x80 up out of that test where char is
// signed.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&#39;";
        else if (c == '\r') continue;  // of CRLF line ends
        else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') out += "&#xFFFD;";
        else out += c;
    }
    return out;
}

std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// About five round steps (1, 2 or 5 times a power of ten) across [lo, hi].
std::vector<double> Ticks(double lo, double hi) {
    std::vector<double> ticks;
    // Written as !(hi > lo) so that a NaN is caught along with an empty range. Past this line the
    // logarithm gets a positive argument.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return {lo};
    const double raw = (hi - lo) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    // For 3 to 50, raw and norm are 9.4 and magnitude is 1, so the step is 10 and the ticks are
    // 10, 20, 30, 40 and 50. The thresholds keep the range between 3 and 7.5 steps long.
    const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
    // The billionth of a step keeps a last tick that repeated adding has pushed just past hi, and
    // turns a tiny remainder around zero into a plain 0. The cap of 20 ends the loop even where
    // step is too small to change v.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9 && ticks.size() < 20; v += step)
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0 : v);
    return ticks;
}

// A tick's label with as many decimals as its step needs.
std::string TickLabel(double value, const std::vector<double>& ticks) {
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    if (std::fabs(value) >= 1e6 || step <= 0) return Num(value);
    // A step of 0.5 needs 1 decimal and 0.02 needs 2; a step of 20 comes out negative and is
    // clamped to 0. Taking off 1e-9 keeps a 0.1 that is slightly off from asking for a second
    // decimal.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Frame {  // a plot's data range and its place on the page
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    // x0 lands at 70 and x1 at 740; an empty range maps to the left edge instead of dividing by
    // zero. Values outside the range are not clamped and would land outside the axes.
    double X(double x) const { return kLeft + (x1 > x0 ? (x - x0) / (x1 - x0) : 0) * (kWidth - kLeft - kRight); }
    // Subtracted from the bottom because SVG's y grows downwards: y0 lands at 200 and y1 at 14.
    double Y(double y) const {
        return kHeight - kBottom - (y1 > y0 ? (y - y0) / (y1 - y0) : 0) * (kHeight - kBottom - kTop);
    }
    // Room around the data, so nothing lies on the axes.
    void Pad() {
        // A flat range is first opened to a height of 1, so a constant value runs near the middle
        // and the margin below is not zero.
        if (y1 <= y0) {
            y0 -= 0.5;
            y1 += 0.5;
        }
        const double margin = (y1 - y0) * 0.05;
        // A lower end of exactly 0 stays, so bars of counts stand on the axis: 0 to 100 becomes 0
        // to 105.
        y0 -= y0 == 0 ? 0 : margin;
        y1 += margin;
        // LatencySpread divides by this width and relies on it being above zero.
        if (x1 <= x0) x1 = x0 + 1;
    }
};

// Leaves the element open: whoever calls it adds the content and the closing tag. The id goes in
// unescaped, so it has to be a plain name without quotes.
std::string Open(const std::string& id, double height = kHeight) {
    return "<svg id='" + id + "' class='plot' xmlns='http://www.w3.org/2000/svg' width='" + Num(kWidth) +
           "' height='" + Num(height) + "' viewBox='0 0 " + Num(kWidth) + " " + Num(height) +
           "' style='background:#fff'>";
}

// The text is escaped, but `extra` goes into the tag as raw markup: it must start with a space and
// must not carry text from the input. The white stroke is painted beneath the letters, which keeps
// a label readable across lines.
std::string Text(double x, double y, const std::string& text, const char* anchor = "start", const char* extra = "") {
    return "<text x='" + Num(x) + "' y='" + Num(y) + "' font-size='11' text-anchor='" + anchor +
           "' stroke='#fff' stroke-width='3' paint-order='stroke'" + extra + ">" + Escaped(text) + "</text>";
}

// Both axes with their ticks, grid lines and labels.
std::string Axes(const Frame& f, const std::string& xLabel, const std::string& yLabel, bool xTicks = true) {
    const double bottom = kHeight - kBottom;
    std::string svg = "<g class='axes'>";
    // Bars turns the x ticks off for a log scale, where x holds exponents and the labels must show
    // the values behind them.
    const std::vector<double> xs = xTicks ? Ticks(f.x0, f.x1) : std::vector<double>{};
    for (const double t : xs) {
        svg += "<line class='tick' x1='" + Num(f.X(t)) + "' x2='" + Num(f.X(t)) + "' y1='" + Num(kTop) + "' y2='" +
               Num(bottom + 4) + "' stroke='#e4e4e4'/>";
        svg += Text(f.X(t), bottom + 16, TickLabel(t, xs), "middle");
    }
    const std::vector<double> ys = Ticks(f.y0, f.y1);
    for (const double t : ys) {
        svg += "<line class='tick' x1='" + Num(kLeft - 4) + "' x2='" + Num(kWidth - kRight) + "' y1='" +
               Num(f.Y(t)) + "' y2='" + Num(f.Y(t)) + "' stroke='#e4e4e4'/>";
        svg += Text(kLeft - 6, f.Y(t) + 4, TickLabel(t, ys), "end");
    }
    svg += "<line x1='" + Num(kLeft) + "' y1='" + Num(bottom) + "' x2='" + Num(kWidth - kRight) + "' y2='" +
           Num(bottom) + "' stroke='#444'/><line x1='" + Num(kLeft) + "' y1='" + Num(kTop) + "' x2='" + Num(kLeft) +
           "' y2='" + Num(bottom) + "' stroke='#444'/>";
    svg += Text((kLeft + kWidth - kRight) / 2, kHeight - 6, xLabel, "middle");
    // Turned about its own anchor point, so it stays at x 14, centred on the plot's height. The
    // temporary string behind c_str() lives until the whole statement is done, and Text has copied
    // it by then.
    svg += Text(14, (kTop + bottom) / 2, yLabel, "middle",
                (" transform='rotate(-90 14 " + Num((kTop + bottom) / 2) + ")'").c_str());
    return svg + "</g>";
}

// A horizontal limit line with its name and value.
std::string LimitLine(const Frame& f, double value, const std::string& label) {
    // Y does not clamp, so the value has to lie within the frame; Lines widens the range by its
    // limits before it draws them.
    return "<line class='limit' x1='" + Num(kLeft) + "' x2='" + Num(kWidth - kRight) + "' y1='" + Num(f.Y(value)) +
           "' y2='" + Num(f.Y(value)) + "' stroke='#c62828' stroke-dasharray='6 4'/>" +
           Text(kWidth - kRight - 4, f.Y(value) - 4, label, "end", " fill='#c62828' class='limit-label'");
}

// The uses take the index modulo 6, so that number must change along with this list.
const char* kColours[] = {"#1565c0", "#c62828", "#2e7d32", "#6a1b9a", "#ef6c00", "#00838f"};

struct Limit {
    double value;
    std::string label;
};

// Draws the series over one shared frame. The timesS and values of a series must be equally long,
// as one index reads both.
std::string Lines(const std::vector<const Series*>& series, const std::string& id, const std::string& yLabel,
                  const std::vector<Limit>& limits) {
    Frame f;
    bool any = false;
    for (const Series* s : series) {
        for (std::size_t i = 0; i < s->values.size(); ++i) {
            // The first value replaces the default range of 0 to 1, which would otherwise be part
            // of the plot even for data far from it.
            if (!any) f = Frame{s->timesS[i], s->timesS[i], s->values[i], s->values[i]};
            any = true;
            f.x0 = std::min(f.x0, s->timesS[i]);
            f.x1 = std::max(f.x1, s->timesS[i]);
            f.y0 = std::min(f.y0, s->values[i]);
            f.y1 = std::max(f.y1, s->values[i]);
        }
    }
    // Limits count towards the range, so one far above the data is still in view. Without data
    // they stretch the default range.
    for (const Limit& limit : limits) {
        f.y0 = std::min(f.y0, limit.value);
        f.y1 = std::max(f.y1, limit.value);
    }
    f.Pad();
    std::string svg = Open(id) + Axes(f, "time since the capture's first packet (s)", yLabel);
    if (!any) svg += Text(kWidth / 2, kHeight / 2, "no data", "middle");
    for (const Limit& limit : limits) svg += LimitLine(f, limit.value, limit.label);
    for (std::size_t k = 0; k < series.size(); ++k) {
        std::string points;
        for (std::size_t i = 0; i < series[k]->values.size(); ++i)
            points += Num(f.X(series[k]->timesS[i])) + "," + Num(f.Y(series[k]->values[i])) + " ";
        svg += "<polyline fill='none' stroke-width='1.5' stroke='" + std::string(kColours[k % 6]) + "' points='" +
               points + "'/>";
    }
    return svg + "</svg>";
}

// The latency of each stream as a band from its least to its most in each
// stretch of time, with the mean through it: the spread, not one line.
std::string LatencySpread(const std::vector<const StreamResult*>& results) {
    // The plot area is 670 units wide, so a stretch covers about 4.5 of them.
    constexpr int kStretches = 150;
    Frame f;
    bool any = false;
    for (const StreamResult* r : results) {
        const Series& s = r->latency;
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (!any) f = Frame{s.timesS[i], s.timesS[i], s.values[i], s.values[i]};
            any = true;
            f.x0 = std::min(f.x0, s.timesS[i]);
            f.x1 = std::max(f.x1, s.timesS[i]);
            // An entry has its lower end in `lows` and its upper end in `values`; the three arrays
            // of a series must be equally long.
            f.y0 = std::min(f.y0, s.lows[i]);
            f.y1 = std::max(f.y1, s.values[i]);
        }
    }
    f.Pad();
    std::string svg = Open("plot-latency") + Axes(f, "time since the capture's first packet (s)", "ms");
    if (!any) svg += Text(kWidth / 2, kHeight / 2, "no data", "middle");
    for (std::size_t k = 0; k < results.size(); ++k) {
        const Series& s = results[k]->latency;
        // The index k still moves on, so a stream without latency keeps its colour unused and the
        // ones after it match the legend.
        if (s.values.empty()) continue;
        // These three hold nothing until a stretch gets its first entry; the zeroed count tells
        // which of them may be read.
        double low[kStretches], high[kStretches], sum[kStretches];
        int count[kStretches] = {};
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            // Over 0 to 30 s a stretch is 0.2 s long, so an entry at 12.34 s gives 61.7 and goes
            // to stretch 61. The last time gives 150, which the clamp brings back to 149.
            const int b = std::clamp(static_cast<int>((s.timesS[i] - f.x0) / (f.x1 - f.x0) * kStretches), 0, kStretches - 1);
            // The mean line averages the midpoints between low and high, with the same weight for
            // each entry.
            const double middle = (s.values[i] + s.lows[i]) / 2;
            if (count[b]++ == 0) {
                low[b] = s.lows[i];
                high[b] = s.values[i];
                sum[b] = middle;
                continue;
            }
            low[b] = std::min(low[b], s.lows[i]);
            high[b] = std::max(high[b], s.values[i]);
            sum[b] += middle;
        }
        std::string top, bottom, mean;
        for (int b = 0; b < kStretches; ++b) {
            // An empty stretch adds no point, so the band and the mean run straight across a gap.
            if (count[b] == 0) continue;
            const double x = f.X(f.x0 + (b + 0.5) * (f.x1 - f.x0) / kStretches);
            top += Num(x) + "," + Num(f.Y(high[b])) + " ";
            // Put in front, so the lower edge runs from right to left. Joined to the upper edge it
            // closes the outline, where the same direction twice would make the polygon cross
            // itself.
            bottom = Num(x) + "," + Num(f.Y(low[b])) + " " + bottom;
            mean += Num(x) + "," + Num(f.Y(sum[b] / count[b])) + " ";
        }
        const std::string colour = kColours[k % 6];
        svg += "<polygon class='spread' fill='" + colour + "' fill-opacity='0.3' stroke='" + colour +
               "' stroke-opacity='0.5' points='" + top +
               bottom + "'/><polyline fill='none' stroke-width='1.5' stroke='" + colour + "' points='" + mean + "'/>";
    }
    return svg + "</svg>";
}

// Bars of counts, each labelled by its start; the bars from `limitBin` on
// red, with a line there named `limitLabel`.
std::string Bars(const std::string& id, const std::vector<double>& starts, const std::vector<std::uint64_t>& counts,
                 double end, const std::string& xLabel, int limitBin, const std::string& limitLabel, bool logScale) {
    // Starts at 1 so that a histogram of zeros still has a height to scale by.
    std::uint64_t most = 1;
    for (const std::uint64_t c : counts) most = std::max(most, c);
    // Turns a value into its place on the axis, which for a log scale is its exponent. The floor
    // of 1e-9 keeps log10 away from zero.
    const auto place = [&](double v) { return logScale ? std::log10(std::max(v, 1e-9)) : v; };
    Frame f{place(starts.empty() ? 0 : starts.front()), place(end), 0, static_cast<double>(most)};
    f.Pad();
    std::string svg = Open(id);
    if (logScale) {
        // Decades as ticks, labelled in the unit.
        svg += Axes(f, xLabel, "count", false);
        // Here d is an exponent: an axis from 0.5 to 2000 runs from about -0.3 to 3.3, which gives
        // ticks at 0, 1, 2 and 3, labelled 1, 10, 100 and 1000.
        for (double d = std::ceil(f.x0); d <= f.x1; d += 1)
            svg += "<line class='tick' x1='" + Num(f.X(d)) + "' x2='" + Num(f.X(d)) + "' y1='" + Num(kTop) +
                   "' y2='" + Num(kHeight - kBottom + 4) + "' stroke='#e4e4e4'/>" +
                   Text(f.X(d), kHeight - kBottom + 16, Num(std::pow(10.0, d)), "middle");
    } else {
        svg += Axes(f, xLabel, "count");
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double x0 = f.X(place(starts[i]));
        // A bar ends where the next one starts, and the last one ends at `end`. `starts` and
        // `counts` must be equally long.
        const double x1 = f.X(i + 1 < starts.size() ? place(starts[i + 1]) : place(end));
        const double top = f.Y(static_cast<double>(counts[i]));
        if (counts[i] == 0) continue;
        // Half a unit off each side leaves a gap between neighbours, and the least width of 1
        // keeps bars visible where the log scale crowds them.
        svg += "<rect x='" + Num(x0 + 0.5) + "' y='" + Num(top) + "' width='" + Num(std::max(x1 - x0 - 1, 1.0)) +
               "' height='" + Num(kHeight - kBottom - top) + "' fill='" +
               (limitBin >= 0 && static_cast<int>(i) >= limitBin ? "#c62828" : "#1565c0") + "'><title>" +
               Escaped(Num(starts[i]) + ": " + std::to_string(counts[i])) + "</title></rect>";
    }
    // A negative limitBin means no limit. One equal to the number of bars is still drawn, at the
    // right end, with no bar red.
    if (limitBin >= 0 && static_cast<std::size_t>(limitBin) < starts.size() + 1) {
        const double x = f.X(static_cast<std::size_t>(limitBin) < starts.size() ? place(starts[limitBin]) : place(end));
        svg += "<line class='limit' x1='" + Num(x) + "' x2='" + Num(x) + "' y1='" + Num(kTop) + "' y2='" +
               Num(kHeight - kBottom) + "' stroke='#c62828' stroke-dasharray='6 4'/>" +
               Text(x + 4, kTop + 12, limitLabel, "start", " fill='#c62828' class='limit-label'");
    }
    return svg + "</svg>";
}

// Index into the `types` of a result, for the type whose limits the plots show. A stream that
// declares no type is shown against the narrow one.
int PrimaryType(const StreamResult& r) {
    return static_cast<int>(r.description.typeDeclared ? r.description.declaredType : SenderType::kNarrow);
}

std::string CinstHistogram(const StreamResult& video) {
    const std::uint32_t cmax = video.types[PrimaryType(video)].limits.cmax;
    // Reaches past CMAX so that the limit has a place even if nothing exceeded it: with a CMAX of
    // 4 and no higher count, bars 0 to 5 are shown and the line stands at the start of bar 5.
    // Higher occupied bins extend the plot, and the size of the histogram caps it.
    std::size_t used = std::max<std::size_t>(cmax + 2, 4);
    for (std::size_t i = 0; i < video.cinstHistogram.size(); ++i)
        if (video.cinstHistogram[i]) used = std::max(used, i + 1);
    used = std::min(used, std::max<std::size_t>(video.cinstHistogram.size(), 4));
    std::vector<double> starts;
    std::vector<std::uint64_t> counts;
    for (std::size_t i = 0; i < used; ++i) {
        starts.push_back(static_cast<double>(i));
        counts.push_back(i < video.cinstHistogram.size() ? video.cinstHistogram[i] : 0);
    }
    return Bars("plot-cinst", starts, counts, static_cast<double>(used), "Cinst (packets in the bucket)",
                static_cast<int>(cmax) + 1,
                "CMAX " + std::to_string(cmax) + " (" + SenderTypeName(static_cast<SenderType>(PrimaryType(video))) +
                    ")",
                false);
}

std::string InterPacketHistogram(const StreamResult& video) {
    int first = LogHistogram::kBins;
    int last = -1;
    // Finds the first and last occupied bins, so that empty decades at the ends do not use up the
    // axis. With none occupied, last stays at -1.
    for (int b = 0; b < LogHistogram::kBins; ++b)
        if (video.interPacket.bins[b]) {
            first = std::min(first, b);
            last = b;
        }
    if (last < 0) return Open("plot-interpacket") + Text(kWidth / 2, kHeight / 2, "no data", "middle") + "</svg>";
    first = std::max(first, 1);
    std::vector<double> starts;
    std::vector<std::uint64_t> counts;
    for (int b = first; b <= last; ++b) {
        starts.push_back(LogHistogram::BinStartS(b) * 1e6);
        // Bin 0 gets no bar of its own; the first bar shown takes in its count.
        counts.push_back(video.interPacket.bins[b] + (b == first ? video.interPacket.bins[0] : 0));
    }
    const TypeCheck& type = video.types[PrimaryType(video)];
    std::string svg = Bars("plot-interpacket", starts, counts, LogHistogram::BinStartS(last + 1) * 1e6,
                           "time between packets (us, log scale)", -1, "", true);
    if (video.modelsRun && type.limits.trsS > 0) {
        // TRS, where a paced sender's packets lie.
        const double lo = std::log10(starts.front());
        const double hi = std::log10(LogHistogram::BinStartS(last + 1) * 1e6);
        const double at = std::log10(type.limits.trsS * 1e6);
        if (at >= lo && at <= hi) {
            // Repeats by hand the mapping that Bars makes: log10 of microseconds, from the first
            // bar's start to the last bar's end, over the width of the plot area. A change to
            // `place` or to Frame::X has to be made here too, or the line drifts from the bars.
            const double x = kLeft + (at - lo) / (hi - lo) * (kWidth - kLeft - kRight);
            // The last six characters are the closing svg tag that Bars ends with. Inserting
            // before it keeps the line inside the drawing and on top of the bars.
            svg.insert(svg.size() - 6, "<line class='limit' x1='" + Num(x) + "' x2='" + Num(x) + "' y1='" + Num(kTop) +
                                           "' y2='" + Num(kHeight - kBottom) +
                                           "' stroke='#2e7d32' stroke-dasharray='6 4'/>" +
                                           Text(x + 4, kTop + 12, "TRS " + Num(type.limits.trsS * 1e6) + " us",
                                                "start", " fill='#2e7d32' class='limit-label'"));
        }
    }
    return svg;
}

std::string OffsetHistogram(const StreamResult& video) {
    const std::vector<double>& values = video.firstOffsetsUs;
    if (values.empty()) return Open("plot-first-offset") + Text(kWidth / 2, kHeight / 2, "no data", "middle") + "</svg>";
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // Bins of a fifth of a tick, a tick 0.2 us at least (below, the send
    // times' own rounding).
    const double top = std::max(*hi, *lo + 1);
    const std::vector<double> ticks = Ticks(*lo, top);
    const double step = ticks.size() > 1 ? (ticks[1] - ticks[0]) / 5 : 1;
    // Offsets from 3.3 to 13 give ticks 2 apart and a step of 0.4, so start is 3.2 and 25 bins
    // reach to 13.2.
    const double start = std::floor(*lo / step) * step;
    const auto bins = static_cast<std::size_t>(std::min(200.0, std::floor((top - start) / step) + 1));
    std::vector<double> starts;
    std::vector<std::uint64_t> counts(bins, 0);
    for (std::size_t i = 0; i < bins; ++i) starts.push_back(start + static_cast<double>(i) * step);
    // Held at both ends, as rounding may put a value just outside the bins, and a negative number
    // must not reach the cast to size_t.
    for (const double v : values)
        ++counts[std::min(bins - 1, static_cast<std::size_t>(std::max(0.0, std::floor((v - start) / step))))];
    const TypeCheck& type = video.types[PrimaryType(video)];
    // The limit: the earliest first packet plus what a receiver can wait.
    int limitBin = -1;
    if (video.modelsRun) {
        const double limit = video.troMeasuredS * 1e6 + type.limits.firstLateS * 1e6;
        // Rounded up to the start of a bar. With start 3.2 and step 0.4, a limit of 8.9 lies 14.25
        // steps in, so the line stands at bar 15, from 9.2 on. The bar that holds the limit itself
        // stays blue.
        limitBin = static_cast<int>(std::ceil((limit - start) / step));
        // A limit past the last bar is left out rather than drawn at the edge, where it would show
        // a wrong value.
        if (limitBin >= static_cast<int>(bins)) limitBin = -1;
    }
    return Bars("plot-first-offset", starts, counts, start + static_cast<double>(bins) * step,
                "first packet after the picture's time (us)", limitBin,
                "earliest + " + Num(type.limits.firstLateS * 1e6) + " us a receiver can wait", false);
}

std::string Timeline(const Session& session) {
    // Filled in two passes: the first collects the kinds of fault that occurred, the second
    // numbers them in the map's alphabetical order. The drawing below finds each name already
    // present, so its lookups add no rows.
    std::map<std::string, int> rows;
    // At least a millisecond, so that x can divide by it for a session of no length.
    const double end = std::max(session.Totals().durationS, 1e-3);
    for (const StreamResult* r : session.Results())
        for (const Fault& f : r->faults) rows.emplace(FaultName(f.kind), 0);
    int row = 0;
    for (auto& [name, index] : rows) index = row++;
    const double rowHeight = 18;
    // Three kinds of fault give 50 + 3 * 18 = 104 units. Without faults one row remains, for the
    // note that says so.
    const double height = 50 + rowHeight * std::max(row, 1);
    const double left = kLeft + 90;
    // The clamp holds a fault timed before the start or after the end at the edge of the plot
    // instead of losing it.
    const auto x = [&](double s) { return left + std::clamp(s / end, 0.0, 1.0) * (kWidth - left - kRight); };
    std::string svg = Open("plot-faults", height);
    for (const double t : Ticks(0, end))
        svg += "<line class='tick' x1='" + Num(x(t)) + "' x2='" + Num(x(t)) + "' y1='8' y2='" + Num(height - 26) +
               "' stroke='#e4e4e4'/>" + Text(x(t), height - 14, Num(t), "middle");
    svg += "<line x1='" + Num(left) + "' y1='" + Num(height - 30) + "' x2='" + Num(kWidth - kRight) + "' y2='" +
           Num(height - 30) + "' stroke='#444'/>" + Text((left + kWidth) / 2, height - 2, "s", "middle");
    if (row == 0) svg += Text(left + 10, 24, "no faults", "start", " fill='#2e7d32'");
    for (const auto& [name, index] : rows) svg += Text(4, 20 + index * rowHeight + 4, name);
    // Times count from the stream's own start, so streams that start apart are laid over one
    // another from 0. The title inside a circle shows as a tooltip in browsers.
    for (const StreamResult* r : session.Results())
        for (const Fault& fault : r->faults)
            svg += "<circle cx='" + Num(x((fault.arrivalNs - r->startTaiNs) / 1e9)) + "' cy='" +
                   Num(20 + rows[FaultName(fault.kind)] * rowHeight) + "' r='4' fill='#c62828'><title>" +
                   Escaped(r->description.name + ": " + fault.detail) + "</title></circle>";
    return svg + "</svg>";
}

// Escapes its content, so markup handed in would appear as text; the faults cell, which needs a
// class, is written out by hand.
std::string Cell(const std::string& text) { return "<td>" + Escaped(text) + "</td>"; }

std::string StreamTable(const Session& session, bool network) {
    // The header and the rows must test `network` at the same places, or cells slide under the
    // wrong headings. A column that does not apply to an essence gets an empty cell for the same
    // reason.
    std::string html = "<table id='streams'><tr><th>stream</th><th>essence</th>";
    if (network) html += "<th>packets</th><th>lost</th>";
    html += "<th>pictures</th><th>samples</th><th>keep-alives</th>";
    if (network) html += "<th>ST 2110-21 type met</th>";
    html += "<th>faults</th></tr>";
    for (const StreamResult* r : session.Results()) {
        const StreamDescription& d = r->description;
        const bool video = d.essence == Essence::kVideo;
        const bool audio = d.essence == Essence::kAudio;
        html += "<tr>" + Cell(d.name) +
                Cell(video ? "video" : audio ? "audio" : "ancillary");
        if (network) html += Cell(std::to_string(r->packets)) + Cell(std::to_string(r->sequence.lost));
        // Tells the judged part from what was merely counted before and after it: 298 judged with
        // 1 before and 1 after reads "298 judged, 2 counted".
        const auto coverage = [](const Coverage& c) {
            return std::to_string(c.judged) + " judged" +
                   (c.before + c.after ? ", " + std::to_string(c.before + c.after) + " counted" : std::string());
        };
        html += Cell(video ? std::to_string(r->pictures) + " (" + coverage(r->pictureCoverage) + ")" : "") +
                Cell(audio ? std::to_string(r->sampleFrames) + " (" + coverage(r->sampleCoverage) + ")" : "") +
                Cell(d.essence == Essence::kAncillary ? std::to_string(r->keepAlives) : "");
        if (network)
            html += Cell(video ? r->TimingVerdict() +
                                     (d.typeDeclared ? std::string(" (declared ") + SenderTypeName(d.declaredType) + ")"
                                                     : std::string())
                               : "");
        html += "<td class='" + std::string(r->FaultTotal() ? "bad" : "good") + "'>" +
                std::to_string(r->FaultTotal()) + "</td></tr>";
    }
    return html + "</table>";
}

std::string KeepAliveTable(const Session& session) {
    std::string html;
    for (const StreamResult* r : session.Results()) {
        if (r->description.essence != Essence::kAncillary) continue;
        html += "<h3>" + Escaped(r->description.name) + "</h3>";
        // The stream's own note, if it has one, takes the place of the table and says why there is
        // nothing to list.
        if (r->keepAliveList.empty()) {
            html += "<p>" + Escaped(r->keepAliveNote.empty() ? "no keep-alive" : r->keepAliveNote) + "</p>";
            continue;
        }
        html += "<table class='keep-alives'><tr><th>message</th><th>arrived (s)</th><th>the generator's lead (ms)</th>"
                "<th>the chain (ms)</th><th>delay (ms)</th></tr>";
        // The delay is the sum of the two parts beside it: a lead of 2 ms and a chain of 3 ms show
        // as 5.
        for (const StreamResult::KeepAlive& k : r->keepAliveList)
            html += "<tr>" + Cell(std::to_string(k.number)) + Cell(Num((k.arrivalNs - r->startTaiNs) / 1e9)) +
                    Cell(Num(k.leadMs)) + Cell(Num(k.chainMs)) + Cell(Num(k.leadMs + k.chainMs)) + "</tr>";
        html += "</table>";
    }
    return html.empty() ? "<p>no ancillary stream</p>" : html;
}

std::string FaultLists(const Session& session) {
    std::string html;
    for (const StreamResult* r : session.Results()) {
        html += "<h3>" + Escaped(r->description.name) + ": " + std::to_string(r->FaultTotal()) + "</h3>";
        if (r->faults.empty()) continue;
        // Both lists below use this, so a fault reads the same whether it is among the first or in
        // the collapsed part.
        const auto item = [r](const Fault& f) {
            return "<li>at " + Num((f.arrivalNs - r->startTaiNs) / 1e9) + " s <b>" + FaultName(f.kind) + "</b>: " +
                   Escaped(f.detail) + "</li>";
        };
        html += "<ol class='faults'>";
        for (std::size_t i = 0; i < r->faults.size() && i < kFaultsShown; ++i) html += item(r->faults[i]);
        html += "</ol>";
        if (r->faults.size() > kFaultsShown) {
            // The start attribute carries the numbering on: of 50 faults the first list shows 20,
            // and this one holds 30 and begins at 21.
            html += "<details class='more-faults'><summary>" + std::to_string(r->faults.size() - kFaultsShown) +
                    " more</summary><ol class='faults' start='" + std::to_string(kFaultsShown + 1) + "'>";
            for (std::size_t i = kFaultsShown; i < r->faults.size(); ++i) html += item(r->faults[i]);
            html += "</ol></details>";
        }
        // These were counted without being stored, so their number is all that can be shown.
        if (r->faultsLeftOut)
            html += "<p>" + std::to_string(r->faultsLeftOut) + " more counted, not kept (the first " +
                    std::to_string(r->faults.size()) + " are listed)</p>";
    }
    return html;
}

}  // namespace

std::string HtmlReport(const Session& session, const std::string& source, const std::vector<SdpText>& sdps) {
    const Verdict verdict = JudgeSession(session);
    const bool network = FromNetwork(session);
    const SessionTotals& totals = session.Totals();
    std::string html =
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>kestrum-analyze: " + Escaped(source) +
        "</title><style>body{font-family:sans-serif;margin:0 20px 20px;background:#f4f4f4;color:#222}"
        "h2{margin-top:28px}.verdict{position:sticky;top:0;z-index:10;font-size:18px;padding:12px;"
        "border-radius:0 0 6px 6px;color:#fff;box-shadow:0 2px 6px rgba(0,0,0,.3)}"
        ".verdict-clean{background:#2e7d32}.verdict-faults{background:#c62828}.verdict-notjudged{background:#ef6c00}"
        "svg.plot{display:block;margin:8px 0;border:1px solid #ccc}"
        "pre{background:#fff;padding:10px;border:1px solid #ccc;overflow-x:auto}"
        "table{border-collapse:collapse;background:#fff}td,th{border:1px solid #ccc;padding:4px 8px;text-align:left}"
        "td.bad{color:#c62828;font-weight:bold}td.good{color:#2e7d32}ol.faults li{margin:2px 0}</style>"
        "</head><body>";
    // A status other than 0 or 1 gets the colour for a session that was not judged.
    html += std::string("<div id='verdict' class='verdict ") +
            (verdict.status == 0 ? "verdict-clean" : verdict.status == 1 ? "verdict-faults" : "verdict-notjudged") + "'>" +
            Escaped(verdict.line) + "</div>";
    html += "<h1>kestrum-analyze</h1><table id='capture'><tr><th>input</th>" + Cell(source) +
            "</tr><tr><th>analyser</th>" + Cell(std::string("kestrum-analyze ") + AnalyzerVersion()) + "</tr>";
    if (network)
        html += "<tr><th>capture's start</th>" + Cell(UtcText(totals.startUtcNs)) + "</tr><tr><th>length</th>" +
                Cell(Num(totals.durationS) + " s") + "</tr><tr><th>UDP datagrams</th>" +
                Cell(std::to_string(totals.datagrams) + ", " + std::to_string(totals.matched) +
                     " of the described streams") +
                "</tr>";
    else
        html += "<tr><th>capture</th>" + Cell("files: the signal by its place, no arrival times") + "</tr>";
    html += "</table><h2>Streams</h2>" + StreamTable(session, network);

    const std::vector<const StreamResult*> results = session.Results();
    // Becomes the first video stream whose models ran and feeds the three plots of a single
    // stream, while the VRX plot takes in each such stream. If it stays null, an empty plot with
    // the same id stands in for each of the three.
    const StreamResult* video = nullptr;
    std::vector<const Series*> vrx;
    std::vector<Limit> vrxLimits;
    for (const StreamResult* r : results) {
        if (r->description.essence != Essence::kVideo || !r->modelsRun) continue;
        if (!video) video = r;
        // Points into the session's result, which must stay in place until Lines has run.
        vrx.push_back(&r->vrx);
        const int type = PrimaryType(*r);
        vrxLimits.push_back({static_cast<double>(r->types[type].limits.vrxFull),
                             "VRX_FULL " + std::to_string(r->types[type].limits.vrxFull) + " (" +
                                 SenderTypeName(static_cast<SenderType>(type)) + ")"});
    }
    // Files carry no arrival times, so the plots that rest on them are left out.
    if (network) {
        html += "<h2>Virtual receiver buffer (VRX) over time</h2>" + Lines(vrx, "plot-vrx", "packets", vrxLimits);
        for (const StreamResult* r : results)
            if (r->description.essence == Essence::kVideo && r->modelsRun)
                html += "<p class='read-schedule'>" + Escaped(r->description.name) + ": the receiver reads from " +
                        (r->readSchedule == "epoch" ? "each picture's time + TRO (epoch)"
                                                    : "each picture's first packet (far-end)") +
                        ", since " + Escaped(r->readScheduleWhy) + "</p>";
        html += "<h2>Cinst histogram</h2>";
        html += video ? CinstHistogram(*video) : Open("plot-cinst") + Text(kWidth / 2, kHeight / 2, "no data", "middle") + "</svg>";
        html += "<h2>Latency (arrival minus RTP time): least, mean and most over time</h2>" + LatencySpread(results);
        html += "<p>";
        // Counts the same results in the same order as LatencySpread, which is what makes the
        // legend's colours match the bands.
        std::size_t k = 0;
        for (const StreamResult* r : results)
            html += "<span style='color:" + std::string(kColours[k++ % 6]) + "'>&#9632; " +
                    Escaped(r->description.name) + "</span> ";
        html += "</p><h2>Times between video packets</h2>";
        html += video ? InterPacketHistogram(*video)
                      : Open("plot-interpacket") + Text(kWidth / 2, kHeight / 2, "no data", "middle") + "</svg>";
        html += "<h2>First packets after their pictures' times</h2>";
        html += video ? OffsetHistogram(*video)
                      : Open("plot-first-offset") + Text(kWidth / 2, kHeight / 2, "no data", "middle") + "</svg>";
    }
    html += "<h2>Keep-alives</h2>" + KeepAliveTable(session);
    html += "<h2>Faults over time</h2>" + Timeline(session) + "<h2>Faults</h2>" + FaultLists(session);
    if (!sdps.empty()) {
        html += "<h2>SDP files</h2>";
        for (const SdpText& sdp : sdps)
            html += "<h3>" + Escaped(sdp.name) + "</h3><pre class='sdp'>" + Escaped(sdp.text) + "</pre>";
    }
    // The plain text report closes the page, escaped and in a pre block that keeps its line breaks
    // and columns.
    html += "<h2>Summary</h2><pre>" + Escaped(TextReport(session, source)) + "</pre></body></html>\n";
    return html;
}

}  // namespace kestrum::analyze
