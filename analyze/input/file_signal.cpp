#include "analyze/input/file_signal.h"

#include <string>

#include "outputs/common/signal_readers/wipe_reading.h"

namespace kestrum::analyze {
namespace {

constexpr std::size_t kMostProbes = std::size_t{1} << 21;  // frames waiting for their audio

}  // namespace

void FileFrameProbes::Add(std::int64_t frame, std::int64_t counter, std::int64_t atNs) {
    if (probes_.size() >= kMostProbes) probes_.pop_front();
    probes_.push_back({frame, counter, atNs});
}

void FileFrameProbes::FeedUpTo(AvAlignment& av, std::int64_t upTo) {
    while (!probes_.empty()) {
        const Probe probe = probes_.front();
        if (probe.frame < frame_) {  // out of order: the file went back
            probes_.pop_front();
            continue;
        }
        for (; frame_ < probe.frame && position_ < upTo; ++frame_) position_ += av.FrameSamples(frame_);
        if (frame_ < probe.frame || position_ >= upTo) return;
        av.Frame(position_, probe.counter, probe.atNs);
        probes_.pop_front();
    }
}

FilePictureJudge::FilePictureJudge(StreamResult& video)
    : video_(video),
      modulus_(video.description.interlaced ? (std::int64_t{video.description.width} / 2) * 2
                                            : std::int64_t{video.description.width}),
      picturesPerFrame_(video.description.interlaced ? 2 : 1),
      pictureNs_(std::int64_t{1000000000} * (video.description.rateDenominator ? video.description.rateDenominator : 1) /
                 (std::int64_t{video.description.rateNumerator ? video.description.rateNumerator : 25} *
                  picturesPerFrame_)),
      wipe_(modulus_ > 0 ? modulus_ : 1) {}

void FilePictureJudge::Picture(const std::uint8_t* line, std::int64_t lineBytes, std::int32_t format,
                               bool linesEqual) {
    const std::int64_t picture = picture_++;
    const std::int64_t atNs = picture * pictureNs_;
    ++video_.pictures;
    ++video_.pictureCoverage.judged;
    const auto reading = signal_readers::ReadWipePicture(line, static_cast<std::int32_t>(video_.description.width), 1,
                                                         lineBytes, format);
    if (!linesEqual || !reading.Ok() || modulus_ <= 0) {
        video_.AddFault(FaultKind::kWrongLevels, atNs, "picture " + std::to_string(picture) + " is not the wipe");
        wipe_.Forget();
        return;
    }
    SignalEvent event = wipe_.Next(picture, reading.edge);
    if (event.fault) {
        video_.AddFault(event.kind, atNs, "picture " + std::to_string(picture) + ": " + event.detail);
        return;  // its sound is judged by the tone; its picture is already a fault
    }
    // The picture the wipe says this is, of those nearest the position.
    std::int64_t off = ((reading.edge - picture) % modulus_ + modulus_) % modulus_;
    if (off >= (modulus_ + 1) / 2) off -= modulus_;
    const std::int64_t shown = picture + off;
    if (picture % picturesPerFrame_ == 0 && shown >= 0)
        probes_.Add(picture / picturesPerFrame_, shown / picturesPerFrame_, atNs);
}

void FilePictureJudge::Gap() {
    ++picture_;
    ++video_.pictures;
    ++(video_.pictureCoverage.judged == 0 ? video_.pictureCoverage.before : video_.pictureCoverage.after);
}

void FilePictureJudge::Missing() {
    const std::int64_t picture = picture_++;
    ++video_.pictures;
    ++video_.pictureCoverage.judged;
    video_.AddFault(FaultKind::kPictureSkipped, picture * pictureNs_,
                    "picture " + std::to_string(picture) + " is black: a frame missing at the output");
}

FileSoundJudge::FileSoundJudge(StreamResult& audio, FilePictureJudge* pictures)
    : audio_(audio), pictures_(pictures), tone_(static_cast<std::int32_t>(audio.description.clockRate)) {
    if (pictures_ != nullptr)
        av_ = std::make_unique<AvAlignment>(audio.description.clockRate, pictures_->Description().rateNumerator,
                                            pictures_->Description().rateDenominator, audio_);
}

void FileSoundJudge::Slice(const std::uint8_t* samples, std::uint32_t frames) {
    const std::uint32_t rate = audio_.description.clockRate;
    ++audio_.packets;
    SignalEvent events[2];
    tone_.Next(position_, samples, frames, static_cast<std::int32_t>(audio_.description.channels), events[0],
               events[1]);
    for (SignalEvent& event : events)
        if (event.fault)
            audio_.AddFault(event.kind, position_ * 1000000000 / rate,
                            "sample " + std::to_string(position_) + ": " + event.detail);
    position_ += frames;
    audio_.sampleFrames += frames;
    if (av_ == nullptr) return;
    const ToneSpan& span = tone_.LastSpan();
    av_->Tone(span.from, span.frames, span.phase);
    pictures_->Probes().FeedUpTo(*av_, position_);
}

void FileSoundJudge::Finish() {
    // Silence to the end of the file is its end gap.
    tone_.Finish(false);
    audio_.sampleCoverage = tone_.Counts();
    if (av_ == nullptr || audio_.avLagSamples.count > 0) return;
    audio_.avNote = av_->Usable() ? "no frame's audio lay in unbroken tone" : "the rates give no tone period";
}

}  // namespace kestrum::analyze
