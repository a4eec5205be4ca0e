/*
 * Turns a judged session into a single JSON object ended by a newline, built by appending to one
 * string. The small helpers each return a complete JSON value, while JsonReport writes the keys
 * and commas between them. Session totals and the verdict come first, then an object per stream
 * whose fields depend on its port and essence, closed by its fault list. Free text passes through
 * Quoted and doubles through Number, but fault, essence and sender type names go between quotes
 * unescaped, so they must hold no quote, backslash or control character.
 */
#include <cmath>
#include <cstdio>

#include "analyze/report/text_report.h"
#include "analyze/report/verdict.h"

namespace kestrum::analyze {
namespace {

// Bytes from 0x80 up are copied unchanged, so UTF-8 input stays UTF-8. The cast to unsigned char
// matters for them: where char is signed they are negative, and a plain comparison with 0x20 would
// take them for control characters.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// JSON has no NaN or infinity, so either becomes null. Other values keep nine significant digits
// and may use an exponent, which JSON allows: 1234567890 gives 1.23456789e+09.
std::string Number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// An empty spread is null rather than an object of zeros, so a reader can tell "nothing measured"
// from a measured zero.
std::string SpreadJson(const Spread& s) {
    if (s.count == 0) return "null";
    return "{\"count\":" + std::to_string(s.count) + ",\"min\":" + Number(s.min) + ",\"mean\":" + Number(s.Mean()) +
           ",\"max\":" + Number(s.max) + ",\"deviation\":" + Number(s.Deviation()) + "}";
}

std::string CoverageJson(const Coverage& c) {
    return "{\"judged\":" + std::to_string(c.judged) + ",\"before\":" + std::to_string(c.before) +
           ",\"after\":" + std::to_string(c.after) + "}";
}

// Every kind found, with its count: {"lost-packet":3,...}
std::string KindsJson(const std::uint64_t (&counts)[kFaultKinds]) {
    // The opening brace makes the size 1, so a larger size means that an entry precedes and a
    // comma is due. Counts of zero are skipped, and with no faults the result is {}.
    std::string json = "{";
    for (int k = 0; k < kFaultKinds; ++k)
        if (counts[k] > 0)
            json += std::string(json.size() > 1 ? "," : "") + "\"" + FaultName(static_cast<FaultKind>(k)) +
                    "\":" + std::to_string(counts[k]);
    return json + "}";
}

// Any value other than video or audio is named ancillary, matching the final else branch in
// JsonReport.
const char* EssenceName(Essence e) {
    return e == Essence::kVideo ? "video" : e == Essence::kAudio ? "audio" : "ancillary";
}

std::string Notes(const Session& session) {
    std::string out = "[";
    for (const std::string& note : session.InputNotes()) out += (out.size() > 1 ? "," : "") + Quoted(note);
    return out + "]";
}

}  // namespace

// The pieces must be appended in this order, because the braces and brackets opened here are
// closed by later statements.
std::string JsonReport(const Session& session, const std::string& source) {
    const SessionTotals& t = session.Totals();
    // Judged once, so that "clean", "status" and "verdict" below come from the same result.
    const Verdict verdict = JudgeSession(session);
    // Adds up the per-stream counts by kind. The index is the numeric value of FaultKind, which
    // KindsJson casts back to find the name.
    std::uint64_t byKind[kFaultKinds] = {};
    for (const StreamResult* r : session.Results())
        for (int k = 0; k < kFaultKinds; ++k) byKind[k] += r->faultCounts[k];
    std::string json = "{\"source\":" + Quoted(source) + ",\"version\":" + Quoted(AnalyzerVersion()) +
                       ",\"network\":" + (FromNetwork(session) ? "true" : "false") + ",\"startUtc\":" +
                       (FromNetwork(session) ? Quoted(UtcText(t.startUtcNs)) : std::string("null")) +
                       ",\"durationS\":" + Number(t.durationS) +
                       ",\"datagrams\":" + std::to_string(t.datagrams) + ",\"matched\":" + std::to_string(t.matched) +
                       ",\"fragments\":" + std::to_string(t.fragments) + ",\"kernelDrops\":" +
                       std::to_string(t.kernelDrops) + ",\"interfaceDrops\":" + std::to_string(t.interfaceDrops) +
                       ",\"notes\":" + Notes(session) + ",\"faults\":" + std::to_string(session.FaultCount()) +
                       ",\"faultKinds\":" + KindsJson(byKind) + ",\"clean\":" + (verdict.status == 0 ? "true" : "false") +
                       ",\"status\":" + std::to_string(verdict.status) + ",\"verdict\":" + Quoted(verdict.line) +
                       ",\"streams\":[";
    // The size test used by the helpers can't tell whether a stream has been written, since the
    // string already holds the session fields; hence the flag.
    bool firstStream = true;
    for (const StreamResult* r : session.Results()) {
        json += firstStream ? "" : ",";
        firstStream = false;
        json += "{\"name\":" + Quoted(r->description.name) + ",\"mid\":" +
                (r->description.mid.empty() ? std::string("null") : Quoted(r->description.mid)) + ",\"essence\":\"" + EssenceName(r->description.essence) +
                "\",\"notJudged\":" + (r->notJudged.empty() ? std::string("null") : Quoted(r->notJudged));
        // Files carry no packets and no arrival times.
        if (r->description.port != 0)
            json += ",\"packets\":" + std::to_string(r->packets) + ",\"lost\":" + std::to_string(r->sequence.lost) +
                    ",\"duplicates\":" + std::to_string(r->sequence.duplicates) + ",\"reordered\":" +
                    std::to_string(r->sequence.reordered) + ",\"oversized\":" + std::to_string(r->oversized) +
                    ",\"headerOnlyPackets\":" + std::to_string(r->headerOnlyPackets) +
                    ",\"payloadType\":" + std::to_string(r->description.payloadType) + ",\"wrongPayloadType\":" +
                    std::to_string(r->wrongPayloadType) + ",\"latencyMs\":" + SpreadJson(r->latencyMs);
        // The essence decides which keys follow, so a reader must look at "essence" before
        // expecting them.
        if (r->description.essence == Essence::kVideo) {
            // "types" is an object keyed by sender type name. It is written whether or not
            // modelsRun is set, whereas the text report prints the types only when it is.
            json += ",\"pictures\":" + std::to_string(r->pictures) + ",\"pictureCoverage\":" +
                    CoverageJson(r->pictureCoverage) + ",\"packetsPerPicture\":" +
                    std::to_string(r->packetsPerPicture) + ",\"st2110_21\":" + Quoted(r->TimingVerdict()) +
                    ",\"receiverReadsFrom\":" + (r->readSchedule.empty() ? std::string("null") : Quoted(r->readSchedule)) +
                    ",\"types\":{";
            for (int i = 0; i < kSenderTypes; ++i) {
                const TypeCheck& c = r->types[i];
                // The explicit std::string is needed because two character pointers can't be
                // added. Measured values stand beside their limits, and times are scaled to the
                // unit in the key: a lateMaxNs of 2500 gives a lateMaxUs of 2.5.
                json += std::string(i ? "," : "") + "\"" + SenderTypeName(static_cast<SenderType>(i)) +
                        "\":{\"cinstMax\":" + std::to_string(c.cinstMax) + ",\"cmax\":" + std::to_string(c.limits.cmax) +
                        ",\"vrxMax\":" + std::to_string(c.vrxMax) + ",\"vrxFull\":" + std::to_string(c.limits.vrxFull) +
                        ",\"underruns\":" + std::to_string(c.underruns) +
                        ",\"lateMaxUs\":" + Number(static_cast<double>(c.lateMaxNs) / 1e3) + ",\"trsUs\":" + Number(c.limits.trsS * 1e6) +
                        ",\"troDefaultMs\":" + Number(c.limits.troDefaultS * 1e3) +
                        ",\"firstLateUs\":" + Number(c.firstLateMaxS * 1e6) +
                        ",\"firstLateLimitUs\":" + Number(c.limits.firstLateS * 1e6) +
                        ",\"pass\":" + (c.Passes() ? "true" : "false") + "}";
            }
            json += "}";
        } else if (r->description.essence == Essence::kAudio) {
            // The mean lag in samples becomes milliseconds through the clock rate: 48 samples at
            // 48000 Hz give 1. With no lag measured or a clock rate of zero the value is null,
            // which also avoids dividing by zero.
            json += ",\"sampleFrames\":" + std::to_string(r->sampleFrames) + ",\"sampleCoverage\":" +
                    CoverageJson(r->sampleCoverage) +
                    ",\"avLagSamples\":" + SpreadJson(r->avLagSamples) + ",\"avLagMs\":" +
                    (r->avLagSamples.count && r->description.clockRate
                         ? Number(r->avLagSamples.Mean() * 1e3 / r->description.clockRate)
                         : std::string("null")) +
                    ",\"avNote\":" + (r->avNote.empty() ? std::string("null") : Quoted(r->avNote));
        } else {
            json += ",\"keepAlives\":" + std::to_string(r->keepAlives) + ",\"keepAliveDelayMs\":" +
                    SpreadJson(r->keepAliveDelayMs) + ",\"keepAliveLeadMs\":" + SpreadJson(r->keepAliveLeadMs) +
                    ",\"keepAliveChainMs\":" + SpreadJson(r->keepAliveChainMs) + ",\"keepAliveNote\":" +
                    (r->keepAliveNote.empty() ? std::string("null") : Quoted(r->keepAliveNote));
        }
        // Unlike the text report, this lists all the faults the stream kept. Times are seconds
        // from the stream's start; subtracting before dividing lets the large common part of both
        // times cancel while still in nanoseconds.
        json += ",\"faultList\":[";
        for (std::size_t i = 0; i < r->faults.size(); ++i) {
            const Fault& f = r->faults[i];
            json += std::string(i ? "," : "") + "{\"kind\":\"" + FaultName(f.kind) + "\",\"timeS\":" +
                    Number((f.arrivalNs - r->startTaiNs) / 1e9) + ",\"detail\":" + Quoted(f.detail) + "}";
        }
        // "faults" is the stream's total and "faultsLeftOut" the number counted without being
        // kept, so the list above can be shorter than the total.
        json += "],\"faults\":" + std::to_string(r->FaultTotal()) + ",\"faultKinds\":" + KindsJson(r->faultCounts) +
                ",\"faultsLeftOut\":" + std::to_string(r->faultsLeftOut) + "}";
    }
    return json + "]}\n";
}

}  // namespace kestrum::analyze
