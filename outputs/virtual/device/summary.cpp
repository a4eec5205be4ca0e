/*
 * Words an output's statistics as the single line that OutputCore::Close prints to stderr, ending
 * in a verdict on the signal. It works on the caller's copy of the counts, so it needs no lock,
 * and it leaves the line break to the caller.
 */
#include "outputs/virtual/device/summary.h"

#include <cstdio>

#include "outputs/common/config/presets.h"
#include "outputs/common/format/format_math.h"

namespace kestrum::virtual_output {

using outputs::FormatLabel;
using outputs::IsProgressive;

namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::string SummaryText(const OutputEntry& entry, std::int32_t listIndex, std::uint64_t serial,
                        const Statistics& s, const std::string& capturePath) {
    // Sets the unit for pictures: 100 complete frames count as 100 frames when progressive but 200
    // fields when interlaced.
    const bool progressive = IsProgressive(entry.video);
    std::string text = "kestrum virtual output " + std::to_string(listIndex) + " (serial " + Number(serial) + ", " +
                       std::to_string(entry.video.width) + "x" + FormatLabel(entry.video) + "): played " +
                       Number(s.framesPlayed) + " frames, " + Number(s.framesMissing) + " missing";
    // Empty ticks before the first played frame are told apart from missing ones: five empty, one
    // played, two empty reads as 2 missing and 5 before the first.
    if (s.framesBeforeFirst > 0) text += ", " + Number(s.framesBeforeFirst) + " empty before the first played";
    if (s.framesSkipped > 0) text += ", " + Number(s.framesSkipped) + " skipped by clock jumps";
    text += "; " + Number(s.framesCommitted) + " committed, " + Number(s.refusals) + " BeginFrame refusals, " +
            Number(s.lateCommits) + " late commits, " + Number(s.rejectedPuts) + " rejected put calls. ";
    // One interlaced frame can add two wipe jumps, one between its fields and one against the
    // frame before.
    text += "Picture: " + Number(s.pictures) + (progressive ? " frames" : " fields") + ", " +
            Number(s.pictureFaults) + " off the wipe, " + Number(s.wipeJumps) + " wipe jumps, " +
            Number(s.framesWithoutPicture) + " frames short of a picture";
    if (!progressive) text += ", " + Number(s.fieldOrderFaults) + " in the wrong field order";
    // The range shows the cadence: 48000 Hz at 30000/1001 frames a second needs 1601.6 sample
    // frames each, so 1601 to 1602 is expected there.
    text += ". Audio: " + Number(s.audioSampleFrames) + " sample frames (" + std::to_string(s.minSampleFrames) +
            " to " + std::to_string(s.maxSampleFrames) + " a frame), " + Number(s.audioCountFaults) +
            " wrong counts, " + Number(s.toneBreaks) + " tone breaks, " + Number(s.framesWithoutAudio) +
            " frames without audio. ANC: " + Number(s.packets) + " packets, " + Number(s.packetsValid) + " valid.";
    // The path is empty when no capture was running at Close, and the whole clause is then left
    // out.
    if (!capturePath.empty()) {
        text += " Capture: " + Number(s.captureFrames) + " frames written to " + capturePath + ".*";
        if (s.captureDropped > 0)
            text += ", " + Number(s.captureDropped) + " of them dropped by the writer (picture repeated, silence)";
        if (s.captureFailed) text += "; stopped by a failed write";
        text += ".";
    }
    text += s.SignalClean() ? " Signal clean." : " SIGNAL FAULTS.";
    return text;
}

}  // namespace kestrum::virtual_output
