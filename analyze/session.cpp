#include "analyze/session.h"

#include "analyze/streams/audio_analyzer.h"
#include "analyze/streams/video_analyzer.h"

namespace kestrum::analyze {

Session::Session(std::vector<StreamDescription> streams, std::int64_t taiOffsetNs)
    : descriptions_(std::move(streams)), taiOffsetNs_(taiOffsetNs) {}

void Session::Start(std::int64_t firstTaiNs) {
    AnalysisContext context;
    context.startTaiNs = firstTaiNs;
    context.taiOffsetNs = taiOffsetNs_;
    for (const StreamDescription& d : descriptions_) {
        if (d.essence == Essence::kVideo && context.pictureRateNumerator == 0) {
            context.pictureRateNumerator = d.rateNumerator * (d.interlaced ? 2 : 1);
            context.pictureRateDenominator = d.rateDenominator;
        }
    }
    for (const StreamDescription& d : descriptions_) analyzers_.push_back(MakeStreamAnalyzer(d, context));
    // The tone's phase of the first audio stream against the first video's counter.
    VideoAnalyzer* video = nullptr;
    AudioAnalyzer* audio = nullptr;
    for (std::size_t i = 0; i < descriptions_.size(); ++i) {
        if (descriptions_[i].essence == Essence::kVideo && video == nullptr)
            video = static_cast<VideoAnalyzer*>(analyzers_[i].get());
        if (descriptions_[i].essence == Essence::kAudio && audio == nullptr)
            audio = static_cast<AudioAnalyzer*>(analyzers_[i].get());
    }
    if (video != nullptr && audio != nullptr) video->AlignAudio(audio->AlignWith(video->Result().description),
                                                                audio->Result().description.clockRate);
}

void Session::Datagram(const analyze::Datagram& datagram) {
    const std::int64_t arrivalTaiNs = datagram.arrivalUtcNs + taiOffsetNs_;
    ++totals_.datagrams;
    for (std::size_t i = 0; i < descriptions_.size(); ++i) {
        if (descriptions_[i].destination != datagram.destination || descriptions_[i].port != datagram.port) continue;
        if (analyzers_.empty()) {
            firstTaiNs_ = arrivalTaiNs;
            Start(arrivalTaiNs);
        }
        ++totals_.matched;
        lastTaiNs_ = arrivalTaiNs;
        analyzers_[i]->Packet(datagram.payload, arrivalTaiNs);
        return;
    }
}

void Session::Finish() {
    for (auto& analyzer : analyzers_) analyzer->Finish(lastTaiNs_);
    totals_.durationS = (lastTaiNs_ - firstTaiNs_) / 1e9;
}

std::vector<const StreamResult*> Session::Results() const {
    std::vector<const StreamResult*> results;
    for (const auto& analyzer : analyzers_) results.push_back(&analyzer->Result());
    for (const StreamResult& result : extraResults_) results.push_back(&result);
    return results;
}

std::uint64_t Session::FaultCount() const {
    std::uint64_t count = 0;
    for (const StreamResult* result : Results()) count += result->faults.size() + result->faultsLeftOut;
    return count;
}

}  // namespace kestrum::analyze
