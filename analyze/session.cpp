/*
 * Hands each datagram to the analyser of the first stream with its destination and port, and
 * gathers the results. The analysers are made only when the first matching datagram arrives, since
 * their context needs its time. From then on descriptions_ and analyzers_ run in parallel, and an
 * index into one is valid for the other. Datagrams come first, then one Finish, and then the
 * results are complete. If nothing matched there are no analysers, Finish has nothing to close and
 * only results added from elsewhere are returned.
 */
#include "analyze/session.h"

#include <algorithm>

#include "analyze/input/offload_segments.h"
#include "analyze/streams/audio_analyzer.h"
#include "analyze/streams/video_analyzer.h"

namespace kestrum::analyze {

Session::Session(std::vector<StreamDescription> streams, std::int64_t taiOffsetNs, ReadSchedule readSchedule)
    : descriptions_(std::move(streams)), taiOffsetNs_(taiOffsetNs), readSchedule_(readSchedule) {}

// Datagram calls this while analyzers_ is empty, so it runs once for a session with streams.
void Session::Start(std::int64_t firstTaiNs) {
    AnalysisContext context;
    context.startTaiNs = firstTaiNs;
    context.taiOffsetNs = taiOffsetNs_;
    context.readSchedule = readSchedule_;
    // The picture rate is settled in a pass of its own before any analyser is made, so a stream
    // listed ahead of the video gets it too. The first video with a nonzero rate decides.
    for (const StreamDescription& d : descriptions_) {
        if (d.essence == Essence::kVideo && context.pictureRateNumerator == 0) {
            // Interlaced video counts fields as pictures: 25 frames a second become 50/1, and
            // 30000/1001 becomes 60000/1001.
            context.pictureRateNumerator = d.rateNumerator * (d.interlaced ? 2 : 1);
            context.pictureRateDenominator = d.rateDenominator;
        }
    }
    for (const StreamDescription& d : descriptions_) analyzers_.push_back(MakeStreamAnalyzer(d, context));
    // The tone's phase of the first audio stream against the first video's counter.
    VideoAnalyzer* video = nullptr;
    AudioAnalyzer* audio = nullptr;
    // The casts rely on MakeStreamAnalyzer returning a VideoAnalyzer for kVideo and an
    // AudioAnalyzer for kAudio.
    for (std::size_t i = 0; i < descriptions_.size(); ++i) {
        if (descriptions_[i].essence == Essence::kVideo && video == nullptr)
            video = static_cast<VideoAnalyzer*>(analyzers_[i].get());
        if (descriptions_[i].essence == Essence::kAudio && audio == nullptr)
            audio = static_cast<AudioAnalyzer*>(analyzers_[i].get());
    }
    // The alignment object handed to the video belongs to the audio analyser. Both live in
    // analyzers_, which gains no entries after this.
    if (video != nullptr && audio != nullptr) video->AlignAudio(audio->AlignWith(video->Result().description),
                                                                audio->Result().description.clockRate);
}

void Session::Datagram(const analyze::Datagram& datagram) {
    const std::int64_t arrivalTaiNs = datagram.arrivalUtcNs + taiOffsetNs_;
    // Counted before the search, so totals_.datagrams includes those that belong to no described
    // stream.
    ++totals_.datagrams;
    for (std::size_t i = 0; i < descriptions_.size(); ++i) {
        const StreamDescription& d = descriptions_[i];
        if (d.destination != datagram.destination || d.port != datagram.port) continue;
        if (analyzers_.empty()) {
            firstTaiNs_ = arrivalTaiNs;
            totals_.startUtcNs = datagram.arrivalUtcNs;
            Start(arrivalTaiNs);
        }
        ++totals_.matched;
        lastTaiNs_ = arrivalTaiNs;
        // A cut datagram is tested for first and never split; it goes on whole, with its length on
        // the wire, so that the analyser can tell how much was not captured.
        if (datagram.Cut()) {
            ++totals_.cutPackets;
            analyzers_[i]->Packet(datagram.payload, arrivalTaiNs, datagram.wireBytes);
        } else if (SplitOffloadDatagram(datagram.payload, d.essence, d.maxUdpBytes, segments_)) {
            ++totals_.offloadDatagrams;
            totals_.offloadPackets += segments_.size();
            // The packets of one offload datagram share its arrival time, and each is passed with
            // its own size as its wire length.
            for (const auto segment : segments_) analyzers_[i]->Packet(segment, arrivalTaiNs, segment.size());
        } else {
            analyzers_[i]->Packet(datagram.payload, arrivalTaiNs, datagram.payload.size());
        }
        // The first match ends the search, so of two descriptions with the same destination and
        // port only the earlier one receives packets.
        return;
    }
}

void Session::Finish() {
    // The video first: where its pictures carried the signal is the span in
    // which the other streams owe theirs (not the black before and after).
    std::int64_t from = -1;
    std::int64_t to = -1;
    for (std::size_t i = 0; i < analyzers_.size(); ++i) {
        if (descriptions_[i].essence != Essence::kVideo) continue;
        analyzers_[i]->Finish(lastTaiNs_);
        const StreamResult& video = analyzers_[i]->Result();
        // A video without a signal does not touch the span. If none had one, from stays -1,
        // SignalSpan is not called and the other analysers finish without a span.
        if (video.signalFromNs < 0) continue;
        // The span covers all videos together: signals from 100 to 500 and from 80 to 400 give 80
        // to 500.
        from = from < 0 ? video.signalFromNs : std::min(from, video.signalFromNs);
        to = std::max(to, video.signalToNs);
    }
    for (std::size_t i = 0; i < analyzers_.size(); ++i) {
        if (descriptions_[i].essence == Essence::kVideo) continue;
        if (from >= 0) analyzers_[i]->SignalSpan(from, to);
        analyzers_[i]->Finish(lastTaiNs_);
    }
    // Measured from the first matching datagram to the last, so a single one gives 0.
    totals_.durationS = (lastTaiNs_ - firstTaiNs_) / 1e9;
}

// The pointers refer into the session's own storage. AddResult may move the extra results, so a
// list fetched before it must not be used after it.
std::vector<const StreamResult*> Session::Results() const {
    std::vector<const StreamResult*> results;
    for (const auto& analyzer : analyzers_) results.push_back(&analyzer->Result());
    for (const StreamResult& result : extraResults_) results.push_back(&result);
    return results;
}

void Session::AddResult(StreamResult result) {
    result.Conclude(0);
    extraResults_.push_back(std::move(result));
}

std::uint64_t Session::FaultCount() const {
    std::uint64_t count = 0;
    for (const StreamResult* result : Results()) count += result->FaultTotal();
    return count;
}

}  // namespace kestrum::analyze

namespace kestrum::analyze {

// Each condition adds at most one line, and an ordinary input gives an empty list.
std::vector<std::string> Session::InputNotes() const {
    const SessionTotals& t = totals_;
    std::vector<std::string> notes;
    if (t.interrupted) notes.push_back("stopped before the end of the input: what was read until then is judged");
    if (!t.damagedEnd.empty())
        notes.push_back("the capture ends in a cut or damaged record (" + t.damagedEnd +
                        "), as a killed capture or a full disk leaves it; everything before it is analysed");
    if (t.offloadDatagrams)
        notes.push_back(std::to_string(t.offloadDatagrams) + " offload (GSO/GRO) datagrams cut into the " +
                        std::to_string(t.offloadPackets) +
                        " RTP packets they hold; captured on the host, their packets share one time, so their "
                        "timing is the host's, not the wire's");
    if (t.cutPackets)
        notes.push_back(std::to_string(t.cutPackets) + " packets of the streams hold their headers only (snapshot length " +
                        std::to_string(t.snapshotBytes) +
                        " bytes): the network and timing checks are made, the content checks are not possible");
    // Without known drop counts nothing is said about them, since zeros in the totals would not
    // show that no packet was dropped.
    if (t.dropsKnown)
        notes.push_back(t.kernelDrops + t.interfaceDrops == 0
                            ? std::string("the capture dropped no packet: packets counted lost are the network's")
                            : "the capture itself dropped " + std::to_string(t.kernelDrops) +
                                  " packets (libpcap's buffer) and the interface " + std::to_string(t.interfaceDrops) +
                                  ": packets counted lost may be these, not the network's");
    return notes;
}

}  // namespace kestrum::analyze
