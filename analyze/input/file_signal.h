// Judges the pictures and the sound of a file by their positions in it (the
// virtual output's capture files, the GStreamer output's Matroska file): the
// wipe of every picture, the tone through the whole file, and the tone's
// phase where each frame's audio begins. A file starts at the playout's
// first frame, so frame i of the file has the audio after that of frames 0
// to i - 1, and the wipe says which frame it shows.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "analyze/core/av_alignment.h"
#include "analyze/core/signal_follow.h"
#include "analyze/streams/stream_result.h"

namespace kestrum::analyze {

// Frames of a file whose alignment can be judged, handed to the alignment
// as the audio reaches the place their sound begins.
class FileFrameProbes {
public:
    // Frame `frame` of the file (its position) showed counter `counter`.
    void Add(std::int64_t frame, std::int64_t counter, std::int64_t atNs);
    // Every frame whose audio begins before file sample `upTo`.
    void FeedUpTo(AvAlignment& av, std::int64_t upTo);

private:
    struct Probe {
        std::int64_t frame;
        std::int64_t counter;
        std::int64_t atNs;
    };
    std::deque<Probe> probes_;
    std::int64_t frame_ = 0;     // the frame whose audio begins at position_
    std::int64_t position_ = 0;
};

class FilePictureJudge {
public:
    // `video.description` holds the size, the frame rate and the interlace.
    explicit FilePictureJudge(StreamResult& video);
    // The file's next picture (a frame, or a field of an interlaced frame):
    // its first line packed as the wipe reader takes it (`format` one of the
    // output contract's video formats), and whether its other lines equal it.
    void Picture(const std::uint8_t* line, std::int64_t lineBytes, std::int32_t format, bool linesEqual);
    // A black picture before the signal began or after it ended (the
    // start-up and end gaps): its place counts, nothing is judged.
    void Gap();
    // A black picture amid the signal: a frame the output missed.
    void Missing();
    // The time of the next picture from the file's start, for faults.
    std::int64_t NextPictureNs() const { return picture_ * pictureNs_; }
    FileFrameProbes& Probes() { return probes_; }
    const StreamDescription& Description() const { return video_.description; }

private:
    StreamResult& video_;
    std::int64_t modulus_;
    std::int64_t picturesPerFrame_;
    std::int64_t pictureNs_;
    WipeFollower wipe_;
    std::int64_t picture_ = 0;
    FileFrameProbes probes_;
};

class FileSoundJudge {
public:
    // `audio.description` holds the rate and the channels; the alignment is
    // judged against `pictures` when given (of the same file).
    FileSoundJudge(StreamResult& audio, FilePictureJudge* pictures);
    // The file's next `frames` sample frames, 16-bit host order.
    void Slice(const std::uint8_t* samples, std::uint32_t frames);
    // The alignment was judged: the note when no frame could be.
    void Finish();

private:
    StreamResult& audio_;
    FilePictureJudge* pictures_;
    ToneFollower tone_;
    std::unique_ptr<AvAlignment> av_;
    std::int64_t position_ = 0;
};

}  // namespace kestrum::analyze
