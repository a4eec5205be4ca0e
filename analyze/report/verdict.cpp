/*
 * Adds up the faults, coverage and keep-alives of a session's results and turns them into one
 * status and one line. The outcomes are tried in a fixed order, each returning at once: faults,
 * then a headers-only network capture, then no results or a stated reason for not judging, then
 * nothing due. Only what passes all of these is called clean, so moving a branch changes the
 * verdict. The session is only read.
 */
#include "analyze/report/verdict.h"

namespace kestrum::analyze {
namespace {

// "3 pictures", "1 picture"
std::string Counted(std::uint64_t count, std::string what) {
    // Callers pass the plural, and only a count of exactly 1 loses its final s: 1 gives "1 sample
    // frame", 0 gives "0 sample frames".
    if (count == 1 && !what.empty() && what.back() == 's') what.pop_back();
    return std::to_string(count) + " " + what;
}

// "a, b and c"
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    // The last item takes " and " and the ones between take ", ". A single item stands alone,
    // because the test for the first index comes before the test for the last.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

}  // namespace

// One result with a nonzero port makes the whole session count as networked, even beside results
// from files. No results gives false.
bool FromNetwork(const Session& session) {
    for (const StreamResult* r : session.Results())
        if (r->description.port != 0) return true;
    return false;
}

Verdict JudgeSession(const Session& session) {
    const std::vector<const StreamResult*> results = session.Results();
    std::uint64_t byKind[kFaultKinds] = {};
    std::uint64_t total = 0;
    std::string notJudged;
    bool headerOnly = false;
    Coverage pictures;
    Coverage samples;
    std::uint64_t keepAlives = 0;
    bool anyAncillary = false;
    std::string ancillaryNote;
    std::string types;
    for (const StreamResult* r : results) {
        // Both sums grow together, so the counts by kind in the brackets of the FAULTS line add up
        // to its total.
        for (int k = 0; k < kFaultKinds; ++k) {
            byKind[k] += r->faultCounts[k];
            total += r->faultCounts[k];
        }
        headerOnly = headerOnly || r->headerOnlyPackets > 0;
        if (!r->notJudged.empty()) notJudged += (notJudged.empty() ? "" : "; ") + r->description.name + ": " + r->notJudged;
        switch (r->description.essence) {
        case Essence::kVideo:
            pictures.judged += r->pictureCoverage.judged;
            pictures.before += r->pictureCoverage.before;
            pictures.after += r->pictureCoverage.after;
            // Each entry brings its own leading comma, so the text can be appended directly after
            // the word "cadence" and adds nothing when no timing model ran.
            if (r->modelsRun) types += ", " + r->description.name + " ST 2110-21 " + r->TimingVerdict();
            break;
        case Essence::kAudio:
            samples.judged += r->sampleCoverage.judged;
            samples.before += r->sampleCoverage.before;
            samples.after += r->sampleCoverage.after;
            break;
        case Essence::kAncillary:
            anyAncillary = true;
            keepAlives += r->keepAlives;
            if (ancillaryNote.empty()) ancillaryNote = r->keepAliveNote;
            break;
        }
    }
    Verdict verdict;
    // Faults outrank everything else: a stream that could not be judged is then only named at the
    // end of the line, and the status stays 1.
    if (total > 0) {
        std::string kinds;
        for (int k = 0; k < kFaultKinds; ++k)
            if (byKind[k] > 0)
                kinds += (kinds.empty() ? "" : ", ") + std::to_string(byKind[k]) + " " + FaultName(static_cast<FaultKind>(k));
        verdict.status = 1;
        verdict.line = "VERDICT: FAULTS: " + std::to_string(total) + " found (" + kinds + ")" +
                       (notJudged.empty() ? "" : "; not judged: " + notJudged);
        return verdict;
    }
    // A capture of the headers only passed what it can show: the network
    // and timing checks. The content is still owed.
    if (headerOnly && FromNetwork(session)) {
        // This has to come before the next branch, which would also take a headers-only session
        // with a reason in notJudged and so lose the statement that the network checks passed.
        verdict.status = 2;
        verdict.line = "VERDICT: NOT JUDGED: the network and timing checks passed (every packet arrived, in order, "
                       "its timestamp on the epoch's cadence" +
                       types + "); the content could not be judged: " + notJudged;
        return verdict;
    }
    // One stream's reason is enough to withhold CLEAN, however much of the other streams was
    // judged.
    if (results.empty() || !notJudged.empty()) {
        verdict.status = 2;
        verdict.line = "VERDICT: NOT JUDGED: " + (notJudged.empty() ? std::string("no stream to judge") : notJudged);
        return verdict;
    }
    std::vector<std::string> judged;
    if (pictures.judged > 0) judged.push_back(Counted(pictures.judged, "pictures"));
    if (samples.judged > 0) judged.push_back(Counted(samples.judged, "sample frames"));
    if (keepAlives > 0) judged.push_back(Counted(keepAlives, "keep-alives"));
    if (judged.empty()) {
        verdict.status = 2;
        verdict.line = "VERDICT: NOT JUDGED: nothing of the signal was due in the capture" +
                       (ancillaryNote.empty() ? std::string() : " (keep-alives: " + ancillaryNote + ")");
        return verdict;
    }
    // The status keeps its default of 0 from here on.
    verdict.line = "VERDICT: CLEAN: " + Listed(judged) + " judged, every one Kestrum's signal";
    if (FromNetwork(session))
        verdict.line += "; every packet arrived, in order, its timestamp on the epoch's cadence" + types;
    else
        verdict.line += ", in order, by its place in the files (no arrival times: no network or timing check)";
    std::vector<std::string> gaps;
    // Both counts are written if either is nonzero: 3 black pictures without silent samples read
    // "3 pictures and 0 sample frames of black and silence before the signal".
    if (pictures.before + samples.before > 0)
        gaps.push_back(Counted(pictures.before, "pictures") + " and " + Counted(samples.before, "sample frames") +
                       " of black and silence before the signal");
    if (pictures.after + samples.after > 0)
        gaps.push_back(Counted(pictures.after, "pictures") + " and " + Counted(samples.after, "sample frames") +
                       " after it");
    if (!gaps.empty()) verdict.line += "; " + Listed(gaps) + ", counted, not judged";
    if (anyAncillary && keepAlives == 0 && !ancillaryNote.empty()) verdict.line += "; keep-alives: " + ancillaryNote;
    return verdict;
}

}  // namespace kestrum::analyze
