#include <cmath>
#include <cstdio>

#include "analyze/report/text_report.h"

namespace kestrum::analyze {
namespace {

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

std::string Number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string SpreadJson(const Spread& s) {
    if (s.count == 0) return "null";
    return "{\"count\":" + std::to_string(s.count) + ",\"min\":" + Number(s.min) + ",\"mean\":" + Number(s.Mean()) +
           ",\"max\":" + Number(s.max) + ",\"deviation\":" + Number(s.Deviation()) + "}";
}

const char* EssenceName(Essence e) {
    return e == Essence::kVideo ? "video" : e == Essence::kAudio ? "audio" : "ancillary";
}

std::string Notes(const Session& session) {
    std::string out = "[";
    for (const std::string& note : session.InputNotes()) out += (out.size() > 1 ? "," : "") + Quoted(note);
    return out + "]";
}

}  // namespace

std::string JsonReport(const Session& session, const std::string& source) {
    const SessionTotals& t = session.Totals();
    std::string json = "{\"source\":" + Quoted(source) + ",\"durationS\":" + Number(t.durationS) +
                       ",\"datagrams\":" + std::to_string(t.datagrams) + ",\"matched\":" + std::to_string(t.matched) +
                       ",\"fragments\":" + std::to_string(t.fragments) + ",\"kernelDrops\":" +
                       std::to_string(t.kernelDrops) + ",\"interfaceDrops\":" + std::to_string(t.interfaceDrops) +
                       ",\"notes\":" + Notes(session) + ",\"faults\":" + std::to_string(session.FaultCount()) +
                       ",\"clean\":" + (session.FaultCount() == 0 ? "true" : "false") + ",\"verdict\":" +
                       Quoted(VerdictLine(session)) + ",\"streams\":[";
    bool firstStream = true;
    for (const StreamResult* r : session.Results()) {
        json += firstStream ? "" : ",";
        firstStream = false;
        json += "{\"name\":" + Quoted(r->description.name) + ",\"mid\":" +
                (r->description.mid.empty() ? std::string("null") : Quoted(r->description.mid)) + ",\"essence\":\"" + EssenceName(r->description.essence) +
                "\",\"packets\":" + std::to_string(r->packets) + ",\"lost\":" + std::to_string(r->sequence.lost) +
                ",\"duplicates\":" + std::to_string(r->sequence.duplicates) + ",\"reordered\":" +
                std::to_string(r->sequence.reordered) + ",\"oversized\":" + std::to_string(r->oversized) + ",\"headerOnlyPackets\":" + std::to_string(r->headerOnlyPackets) +
                ",\"latencyMs\":" + SpreadJson(r->latencyMs);
        if (r->description.essence == Essence::kVideo) {
            json += ",\"pictures\":" + std::to_string(r->pictures) + ",\"packetsPerPicture\":" +
                    std::to_string(r->packetsPerPicture) + ",\"st2110_21\":" + Quoted(r->TimingVerdict()) +
                    ",\"receiverReadsFrom\":" + (r->readSchedule.empty() ? std::string("null") : Quoted(r->readSchedule)) +
                    ",\"types\":{";
            for (int i = 0; i < kSenderTypes; ++i) {
                const TypeCheck& c = r->types[i];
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
            json += ",\"sampleFrames\":" + std::to_string(r->sampleFrames) +
                    ",\"avLagSamples\":" + SpreadJson(r->avLagSamples) + ",\"avLagMs\":" +
                    (r->avLagSamples.count && r->description.clockRate
                         ? Number(r->avLagSamples.Mean() * 1e3 / r->description.clockRate)
                         : std::string("null")) +
                    ",\"avNote\":" + (r->avNote.empty() ? std::string("null") : Quoted(r->avNote));
        } else {
            json += ",\"keepAlives\":" + std::to_string(r->keepAlives) + ",\"keepAliveDelayMs\":" +
                    SpreadJson(r->keepAliveDelayMs);
        }
        json += ",\"faultList\":[";
        for (std::size_t i = 0; i < r->faults.size(); ++i) {
            const Fault& f = r->faults[i];
            json += std::string(i ? "," : "") + "{\"kind\":\"" + FaultName(f.kind) + "\",\"timeS\":" +
                    Number((f.arrivalNs - r->startTaiNs) / 1e9) + ",\"detail\":" + Quoted(f.detail) + "}";
        }
        json += "],\"faultsLeftOut\":" + std::to_string(r->faultsLeftOut) + "}";
    }
    return json + "]}\n";
}

}  // namespace kestrum::analyze
