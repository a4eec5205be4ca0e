#include "analyze/report/text_report.h"

#include <cstdio>
#include <map>

namespace kestrum::analyze {
namespace {

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::string Address(const StreamDescription& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", d.destination >> 24, d.destination >> 16 & 255,
                  d.destination >> 8 & 255, d.destination & 255, d.port);
    return text;
}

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
    return "";
}

}  // namespace

std::string VerdictLine(const Session& session) {
    const std::uint64_t faults = session.FaultCount();
    bool headerOnly = false;
    for (const StreamResult* r : session.Results()) headerOnly = headerOnly || r->headerOnlyPackets > 0;
    if (faults == 0 && headerOnly)
        return "VERDICT: CLEAN on the network and timing checks only: the capture kept the packets' headers, so "
               "the pictures, samples and keep-alives could not be judged";
    if (faults == 0) {
        std::string types;
        for (const StreamResult* r : session.Results())
            if (r->description.essence == Essence::kVideo) types += ", " + r->description.name + " " + r->TimingVerdict();
        return "VERDICT: CLEAN: every packet, picture, sample and keep-alive arrived in order and on time" + types;
    }
    std::map<std::string, std::uint64_t> byKind;
    for (const StreamResult* r : session.Results())
        for (const Fault& f : r->faults) ++byKind[FaultName(f.kind)];
    std::string kinds;
    for (const auto& [name, count] : byKind) kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    return "VERDICT: FAULTS: " + std::to_string(faults) + " found (" + kinds + ")";
}

std::string TextReport(const Session& session, const std::string& source) {
    const SessionTotals& totals = session.Totals();
    std::string text = "kestrum-analyze: " + source + ", " + Format("%.3f", totals.durationS) + " s, " +
                       std::to_string(totals.datagrams) + " UDP datagrams, " + std::to_string(totals.matched) +
                       " of the described streams";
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
                " above " + std::to_string(d.maxUdpBytes) + " bytes\n";
        if (r->headerOnlyPackets)
            text += "  content: not judged, " + std::to_string(r->headerOnlyPackets) +
                    " packets hold their headers only\n";
        if (r->latencyMs.count)
            text += "  latency (arrival - RTP time, ms): " +
                    Format("min %.3f, mean %.3f, max %.3f, deviation %.3f", r->latencyMs.min, r->latencyMs.Mean(),
                           r->latencyMs.max, r->latencyMs.Deviation()) +
                    "\n";
        if (d.essence == Essence::kVideo) {
            text += "  pictures: " + std::to_string(r->pictures) + " whole, " + std::to_string(r->packetsPerPicture) +
                    " packets each\n";
            if (r->modelsRun) {
                text += std::string("  ST 2110-21: ") + r->TimingVerdict() +
                        (d.typeDeclared ? std::string(" (SDP declares ") + SenderTypeName(d.declaredType) + ")" : "") +
                        Format(", first packet %.3f ms after the picture's time, the latest %.1f us after the earliest",
                               r->troMeasuredS * 1e3, (r->troLatestS - r->troMeasuredS) * 1e6) +
                        "\n";
                text += "  receiver reads from: " +
                        std::string(r->readSchedule == "epoch" ? "each picture's time + TRO (epoch)"
                                                               : "each picture's first packet (far-end)") +
                        ", since " + r->readScheduleWhy + "\n";
                for (int t = 0; t < kSenderTypes; ++t) {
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
            text += "  samples: " + std::to_string(r->sampleFrames) + " sample frames\n";
            if (r->avLagSamples.count) {
                const Spread& lag = r->avLagSamples;
                text += "  A/V (audio lag behind the video at each frame's start, modulo the tone's period): " +
                        Format("mean %.2f, min %.0f, max %.0f sample frames, mean %.3f ms", lag.Mean(), lag.min,
                               lag.max, lag.Mean() * 1e3 / (d.clockRate ? d.clockRate : 1)) +
                        ", " + std::to_string(lag.count) + " frames\n";
            } else if (!r->avNote.empty()) {
                text += "  A/V: " + r->avNote + "\n";
            }
        } else {
            text += "  keep-alives: " + std::to_string(r->keepAlives);
            if (r->keepAliveDelayMs.count)
                text += Format(", delay (arrival - carried UTC, ms): min %.3f, mean %.3f, max %.3f",
                               r->keepAliveDelayMs.min, r->keepAliveDelayMs.Mean(), r->keepAliveDelayMs.max);
            text += "\n";
        }
        const std::size_t shown = r->faults.size() < 20 ? r->faults.size() : 20;
        text += "  faults: " + std::to_string(r->faults.size() + r->faultsLeftOut) + "\n";
        for (std::size_t i = 0; i < shown; ++i) {
            const Fault& f = r->faults[i];
            text += Format("    at %.6f s ", (f.arrivalNs - r->startTaiNs) / 1e9) +
                    FaultName(f.kind) + ": " + f.detail + "\n";
        }
        if (r->faults.size() > shown) text += "    ... " + std::to_string(r->faults.size() - shown) + " more\n";
    }
    text += "\n" + VerdictLine(session) + "\n";
    return text;
}

}  // namespace kestrum::analyze
