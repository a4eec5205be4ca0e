/*
 * Writes a session as a report for people to read, and supplies the version and UTC text that the
 * JSON report uses too. The report is one growing string: a header with the totals, the input
 * notes, a block per stream and the verdict line. Two separate tests decide what is shown about
 * the network: FromNetwork for the header, and a nonzero port for the individual stream. The
 * essence then selects the middle of the block, and the faults end it.
 */
#include "analyze/report/text_report.h"

#include <cstdio>
#include <ctime>

#include "analyze/report/verdict.h"

namespace kestrum::analyze {
namespace {

// The arguments are passed as doubles, so the format may use only floating-point conversions such
// as %.3f; integers go through std::to_string instead. A format with fewer than four conversions
// is fine, as printf ignores surplus arguments. Results are cut at 255 characters.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// The first octet is in the highest byte: 0xEF010203 prints as 239.1.2.3. No brackets are needed,
// since >> binds tighter than &.
std::string Address(const StreamDescription& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", d.destination >> 24, d.destination >> 16 & 255,
                  d.destination >> 8 & 255, d.destination & 255, d.port);
    return text;
}

// The rate stays a fraction, so that one like 60000/1001 is shown without rounding: "video
// 1920x1080p 60000/1001 10-bit".
std::string EssenceText(const StreamDescription& d) {
    switch (d.essence) {
    case Essence::kVideo:
        return "video " + std::to_string(d.width) + "x" + std::to_string(d.height) + (d.interlaced ? "i " : "p ") +
               std::to_string(d.rateNumerator) + "/" + std::to_string(d.rateDenominator) + " " +
               std::to_string(d.depth) + "-bit";
    case Essence::kAudio:
        return "audio " + std::to_string(d.channels) + " ch L" + std::to_string(d.sampleBits) + " " +
               std::to_string(d.clockRate) + " Hz";
    case Essence::kAncillary: return "ancillary";
    }
    // Reached only by a value outside the three cases; without it the function could end without
    // returning a string.
    return "";
}

// " (30 black pictures before the signal and 20 after it: counted, not judged)"
std::string GapText(const Coverage& c, const char* before) {
    // With nothing before or after, the text is empty. Otherwise it brings its own leading space,
    // so callers append it directly to the judged count.
    if (c.before + c.after == 0) return "";
    return " (" + std::to_string(c.before) + " " + before + " before the signal and " + std::to_string(c.after) +
           " after it: counted, not judged)";
}

// Has no form for an empty spread, unlike SpreadJson, so the decision whether to print belongs to
// the caller.
std::string SpreadText(const Spread& s) { return Format("min %.3f, mean %.3f, max %.3f", s.min, s.Mean(), s.max); }

// Gives the kinds in enum order, such as "3 lost-packet, 1 " and the next name, and an empty
// string when there are none.
std::string FaultKinds(const StreamResult& r) {
    std::string kinds;
    for (int k = 0; k < kFaultKinds; ++k)
        if (r.faultCounts[k] > 0)
            kinds += (kinds.empty() ? "" : ", ") + std::to_string(r.faultCounts[k]) + " " +
                     FaultName(static_cast<FaultKind>(k));
    return kinds;
}

}  // namespace

// Splits the time into whole seconds for the calendar and a remainder for the fraction. The % and
// / run left to right, and the microseconds are truncated, not rounded: 1500000999 ns gives
// 1970-01-01 00:00:01.500000 UTC. gmtime_r fills the local struct instead of a shared static one;
// its years count from 1900 and its months from 0.
std::string UtcText(std::int64_t utcNs) {
    const auto seconds = static_cast<std::time_t>(utcNs / 1000000000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d UTC", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(utcNs % 1000000000 / 1000));
    return text;
}

// Judges the session anew on each call and keeps only the wording, not the status.
std::string VerdictLine(const Session& session) { return JudgeSession(session).line; }

// Fixed at compile time: the macro has to expand to a string.
const char* AnalyzerVersion() { return KESTRUM_ANALYZE_VERSION; }

std::string TextReport(const Session& session, const std::string& source) {
    const SessionTotals& totals = session.Totals();
    const bool fromNetwork = FromNetwork(session);
    std::string text = std::string("kestrum-analyze ") + AnalyzerVersion() + ": " + source;
    if (fromNetwork)
        text += ", " + Format("%.3f", totals.durationS) + " s from " + UtcText(totals.startUtcNs) + ", " +
                std::to_string(totals.datagrams) + " UDP datagrams, " + std::to_string(totals.matched) +
                " of the described streams";
    else
        text += ": the signal by its place in the files (no arrival times)";
    // Fragments and kernel drops are mentioned only when there are some, so silence here means a
    // count of zero.
    if (totals.fragments) text += ", " + std::to_string(totals.fragments) + " IP fragments left out";
    if (totals.kernelDrops) text += ", " + std::to_string(totals.kernelDrops) + " dropped by the capturing kernel";
    text += "\n";
    for (const std::string& note : session.InputNotes()) text += "  note: " + note + "\n";
    for (const StreamResult* r : session.Results()) {
        const StreamDescription& d = r->description;
        // The virtual output's capture files have no address and no network.
        const bool network = d.port != 0;
        text += "\n" + d.name + ": " + EssenceText(d) + (network ? " to " + Address(d) : std::string()) + "\n";
        if (network)
            text += "  network: " + std::to_string(r->packets) + " packets, " + std::to_string(r->sequence.lost) +
                " lost, " + std::to_string(r->sequence.duplicates) + " duplicate, " +
                std::to_string(r->sequence.reordered) + " reordered, " + std::to_string(r->oversized) +
                " above " + std::to_string(d.maxUdpBytes) + " bytes" +
                (r->wrongPayloadType ? ", " + std::to_string(r->wrongPayloadType) + " not of payload type " +
                                           std::to_string(d.payloadType)
                                     : std::string()) +
                "\n";
        // Depends on its own count rather than on the port, so the line appears whenever latencies
        // were measured.
        if (r->latencyMs.count)
            text += "  latency (arrival - RTP time, ms): " +
                    Format("min %.3f, mean %.3f, max %.3f, deviation %.3f", r->latencyMs.min, r->latencyMs.Mean(),
                           r->latencyMs.max, r->latencyMs.Deviation()) +
                    "\n";
        if (d.essence == Essence::kVideo) {
            text += "  pictures: " + std::to_string(r->pictures) + (network ? " whole, " : ", ") +
                    std::to_string(r->pictureCoverage.judged) + " judged" +
                    GapText(r->pictureCoverage, "black ones") +
                    (network ? ", " + std::to_string(r->packetsPerPicture) + " packets each" : std::string()) + "\n";
            // There are three outcomes: the models ran and their results follow, they did not and
            // the note says why, or there is no note either and nothing is printed.
            if (r->modelsRun) {
                // The first figure is the earliest offset in milliseconds, the second the distance
                // from it to the latest in microseconds: 0.0006 s and 0.000612 s print as 0.600 ms
                // and 12.0 us.
                text += std::string("  ST 2110-21: ") + r->TimingVerdict() +
                        (d.typeDeclared ? std::string(" (SDP declares ") + SenderTypeName(d.declaredType) + ")" : "") +
                        Format(", first packet %.3f ms after the picture's time, the latest %.1f us after the earliest",
                               r->troMeasuredS * 1e3, (r->troLatestS - r->troMeasuredS) * 1e6) +
                        "\n";
                // Any schedule other than exactly "epoch" is described as far-end. The reason must
                // read as the end of a sentence, because it follows "since".
                text += "  receiver reads from: " +
                        std::string(r->readSchedule == "epoch" ? "each picture's time + TRO (epoch)"
                                                               : "each picture's first packet (far-end)") +
                        ", since " + r->readScheduleWhy + "\n";
                for (int t = 0; t < kSenderTypes; ++t) {
                    // Measured values are shown as value/limit. Lateness of first packets is left
                    // out for the epoch schedule. A troS of zero or more takes the place of the
                    // type's default TRO and is marked TROFF: 0.0007 prints as "TRO 0.700 ms
                    // (TROFF)". A negative troS means there is none to use, so the default is
                    // shown unmarked.
                    const TypeCheck& c = r->types[t];
                    text += std::string("    ") + SenderTypeName(static_cast<SenderType>(t)) + ": Cinst " +
                            std::to_string(c.cinstMax) + "/" + std::to_string(c.limits.cmax) + ", VRX " +
                            std::to_string(c.vrxMax) + "/" + std::to_string(c.limits.vrxFull) + ", " +
                            std::to_string(c.underruns) + " underruns" +
                            (c.lateMaxNs > 0 ? Format(" (up to %.1f us late)", static_cast<double>(c.lateMaxNs) / 1e3) : "") +
                            (r->readSchedule == "epoch" ? std::string()
                                                        : Format(", first packets %.1f/%.1f us late", c.firstLateMaxS * 1e6,
                                                                 c.limits.firstLateS * 1e6)) +
                            Format(d.troS >= 0 ? ", TRS %.3f us, TRO %.3f ms (TROFF)" : ", TRS %.3f us, TRO %.3f ms",
                                   c.limits.trsS * 1e6, (d.troS >= 0 ? d.troS : c.limits.troDefaultS) * 1e3) +
                            (c.Passes() ? "  pass" : "  FAIL") + "\n";
                }
            } else if (!r->modelsNote.empty()) {
                text += "  ST 2110-21: not measured: " + r->modelsNote + "\n";
            }
        } else if (d.essence == Essence::kAudio) {
            text += "  samples: " + std::to_string(r->sampleFrames) + " sample frames, " +
                    std::to_string(r->sampleCoverage.judged) + " judged" + GapText(r->sampleCoverage, "silent ones") +
                    "\n";
            if (r->avLagSamples.count) {
                const Spread& lag = r->avLagSamples;
                // The lag is kept in sample frames and converted only for the last figure: 48
                // frames at 48000 Hz are 1.000 ms. The fallback to 1 keeps a zero clock rate from
                // being a divisor.
                text += "  A/V (audio lag behind the video at each frame's start, modulo the tone's period): " +
                        Format("mean %.2f, min %.0f, max %.0f sample frames, mean %.3f ms", lag.Mean(), lag.min,
                               lag.max, lag.Mean() * 1e3 / (d.clockRate ? d.clockRate : 1)) +
                        ", " + std::to_string(lag.count) + " frames\n";
            } else if (!r->avNote.empty()) {
                text += "  A/V: " + r->avNote + "\n";
            }
        } else {
            // This line is built in steps and ended below, so each optional part has to begin with
            // its own separator. The note is used only when no keep-alive was counted.
            text += "  keep-alives: " + std::to_string(r->keepAlives);
            if (r->keepAlives == 0 && !r->keepAliveNote.empty()) text += ", " + r->keepAliveNote;
            // The delay's count decides for all three spreads. For a single keep-alive the delay
            // is the sum of the other two, as the picture's time cancels out: a lead of 5 ms and a
            // chain of 2 ms make 7 ms.
            if (r->keepAliveDelayMs.count)
                text += ", delay (arrival - carried UTC, ms): " + SpreadText(r->keepAliveDelayMs) +
                        "\n    the generator's lead (the picture's time - carried UTC: its feed delay): " +
                        SpreadText(r->keepAliveLeadMs) +
                        "\n    the chain (arrival - the picture's time): " + SpreadText(r->keepAliveChainMs);
            text += "\n";
        }
        if (!r->notJudged.empty()) text += "  content not judged: " + r->notJudged + "\n";
        // At most 20 faults are listed, fewer if fewer were kept. The breakdown by kind is added
        // only when the list doesn't show them all.
        const std::size_t shown = r->faults.size() < 20 ? r->faults.size() : 20;
        text += "  faults: " + std::to_string(r->FaultTotal()) +
                (r->FaultTotal() > shown ? " (" + FaultKinds(*r) + ")" : std::string()) + "\n";
        // Seconds from the stream's start, as in the JSON report, but with six fixed decimals.
        for (std::size_t i = 0; i < shown; ++i) {
            const Fault& f = r->faults[i];
            text += Format("    at %.6f s ", (f.arrivalNs - r->startTaiNs) / 1e9) +
                    FaultName(f.kind) + ": " + f.detail + "\n";
        }
        // The comparison also keeps the subtraction from going below zero. With a total of 150, of
        // which 100 were kept, 20 are listed and the line reads "... 130 more (50 of them counted,
        // not kept)".
        if (r->FaultTotal() > shown)
            text += "    ... " + std::to_string(r->FaultTotal() - shown) + " more" +
                    (r->faultsLeftOut ? " (" + std::to_string(r->faultsLeftOut) + " of them counted, not kept)"
                                      : std::string()) +
                    "\n";
    }
    // The verdict closes the report after a blank line, with the same wording as the JSON
    // "verdict" field, since both take it from JudgeSession.
    text += "\n" + VerdictLine(session) + "\n";
    return text;
}

}  // namespace kestrum::analyze
