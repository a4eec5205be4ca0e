// Video (SMPTE ST 2110-20): pictures put together from their packets, their
// timestamps against the epoch's cadence, the ST 2110-21 models on the
// arrival times, and the wipe read off every picture by the shared reader.
#pragma once

#include <string>
#include <vector>

#include "analyze/core/av_alignment.h"
#include "analyze/core/media_clock.h"
#include "analyze/core/rfc4175.h"
#include "analyze/core/st2110_21.h"
#include "analyze/streams/stream_analyzer.h"
#include "analyze/core/signal_follow.h"

namespace kestrum::analyze {

class VideoAnalyzer : public StreamAnalyzer {
public:
    VideoAnalyzer(const StreamDescription& description, const AnalysisContext& context);
    void Finish(std::int64_t endTaiNs) override;
    // Hands each frame to `av`, the alignment of an audio stream of
    // `sampleRate`, where the wipe's counter fixes the tone's phase; says why
    // not otherwise.
    void AlignAudio(AvAlignment& av, std::uint32_t sampleRate);

private:
    void OnPacket(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs) override;
    void StartPicture(const RtpPacket& packet, std::int64_t arrivalTaiNs, std::int64_t rtpTaiNs);
    void EndPicture(bool markerSeen, std::int64_t arrivalTaiNs);
    void RunModels(std::int64_t arrivalTaiNs);
    void StartModels();
    void ChooseReadSchedule();
    void ReadWipe(std::int64_t arrivalTaiNs);
    // Whether the picture just ended shows the stream's pictures to be of
    // another size, depth or scan than the SDP says (then said once).
    bool Misfits(std::int64_t arrivalTaiNs);
    // A picture that is not black ends the black ones held since the last
    // picture of the signal: frames missing at the output.
    void EndBlack();
    void WrongLevels(std::int64_t arrivalTaiNs, const char* detail);

    PictureCadence cadence_;
    PictureRows rows_;
    WipeFollower wipe_;
    int primary_;  // the type whose faults are reported and levels plotted

    bool inPicture_ = false;
    bool afterMarker_ = false;  // a marker was seen: pictures from here on are whole
    bool whole_ = false;
    std::uint32_t timestamp_ = 0;
    std::int64_t pictureIndex_ = -1;
    std::int64_t lastPictureIndex_ = -1;
    double pictureTimeS_ = 0;
    std::uint32_t packetsInPicture_ = 0;
    bool haveSequence_ = false;
    std::int64_t sequence_ = 0;  // the RTP sequence number, unwrapped
    std::int64_t pictureFirstSequence_ = 0;
    bool segmentFault_ = false;
    bool contentCut_ = false;  // a packet of the picture holds its headers only
    std::string segmentFaultDetail_;  // the first of the picture, said at its end unless the SDP misfits
    std::int64_t segmentFaultAtNs_ = 0;
    std::int64_t pictureArrivalNs_ = 0;  // the picture's first packet
    std::int64_t lastArrivalNs_ = 0;     // the stream's last packet
    // The picture's shape as it came: bytes of each row, F bits.
    std::vector<std::uint32_t> shapeRowBytes_;
    bool shapeSecondField_ = false;
    std::uint64_t heldBlack_ = 0;  // black pictures since the last of the signal
    std::int64_t heldBlackAtNs_ = 0;
    std::uint64_t levelsRun_ = 0;  // pictures not the wipe in a row, the first of them a fault
    std::size_t levelsFault_ = 0;  // that fault's place in the list
    bool burstReported_ = false;
    bool overflowReported_ = false;
    bool underrunReported_ = false;

    bool haveOffset_ = false;
    double firstLateS_ = -1;  // this picture's first packet after the earliest's; below 0: not on the cadence
    double troS_ = 0;
    st2110_21::Fraction tro_;  // the same, exact
    bool epoch_ = false;       // reads from each picture's time + TRO; otherwise from its first packet
    std::vector<NetworkBucket> buckets_;
    std::vector<ReceiverBuffer> receivers_;

    std::vector<std::uint8_t> firstRow_;
    AvAlignment* av_ = nullptr;  // the audio stream's, when the wipe fixes the tone's phase
    std::uint32_t audioRate_ = 0;
};

}  // namespace kestrum::analyze
