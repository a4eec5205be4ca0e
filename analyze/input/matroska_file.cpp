#include "analyze/input/matroska_file.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "analyze/input/demuxed_track.h"
#include "analyze/input/file_signal.h"
#include "analyze/input/matroska_layout.h"
#include "outputs/common/signal_readers/wipe_reading.h"
#include "playout/output_library.h"

namespace kestrum::analyze {
namespace {

using Step = DemuxedTrack::Step;

constexpr std::uint32_t kSliceFrames = 4800;  // silence is handed on in slices of at most this

bool IsBlack(const std::uint8_t* line, std::int32_t width, std::int64_t bytes) {
    const auto reading = signal_readers::ReadWipePicture(line, width, 1, bytes, kVideoFormat8Bit422);
    return reading.Ok() && reading.edge >= width;
}

bool IsSilent(const std::uint8_t* data, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        if (data[i] != 0) return false;
    return true;
}

// The pictures of the video track, in order.
class PictureReader {
public:
    PictureReader(const std::string& path, StreamResult& result) : path_(path), result_(result) {}

    Step Next(GstCaps* caps, GstBuffer* buffer, std::string& why) {
        GstVideoInfo info;
        if (!gst_video_info_from_caps(&info, caps)) {
            why = "a picture comes without a format";
            return Step::kFail;
        }
        if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_UYVY) {
            why = std::string("the pictures are ") + gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)) +
                  ", not 8-bit UYVY";
            return Step::kFail;
        }
        if (!judge_ && Start(info, why) != 0) return Step::kFail;
        const StreamDescription& d = result_.description;
        if (static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&info)) != d.width ||
            static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&info)) != d.height) {
            result_.AddFault(FaultKind::kBadPayload, judge_->NextPictureNs(), "the picture size changes");
            return Step::kStop;
        }
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            result_.AddFault(FaultKind::kPictureIncomplete, judge_->NextPictureNs(), "a picture is cut short");
            return Step::kGoOn;
        }
        ++result_.packets;
        const auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const std::int64_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        const bool bottomFirst =
            d.interlaced && GST_VIDEO_INFO_FIELD_ORDER(&info) == GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST;
        const std::uint32_t fields = d.interlaced ? 2 : 1;
        for (std::uint32_t f = 0; f < fields; ++f)
            Field(data, stride, fields == 1 ? 0 : (bottomFirst ? 1 - f : f), fields);
        gst_video_frame_unmap(&frame);
        return Step::kGoOn;
    }

    // Black to the end is the end gap; black throughout is no signal.
    void Finish() {
        if (!judge_) return;
        for (; heldBlack_ > 0; --heldBlack_) judge_->Gap();
        if (!started_) result_.AddFault(FaultKind::kWrongLevels, 0, "no picture of the file carries the wipe");
    }

    std::unique_ptr<FilePictureJudge>& Judge() { return judge_; }

private:
    int Start(const GstVideoInfo& info, std::string& why) {
        StreamDescription& d = result_.description;
        d.essence = Essence::kVideo;
        d.name = path_ + " (video)";
        d.width = static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&info));
        d.height = static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
        d.depth = 8;
        d.interlaced = GST_VIDEO_INFO_INTERLACE_MODE(&info) == GST_VIDEO_INTERLACE_MODE_INTERLEAVED;
        d.rateNumerator = static_cast<std::uint32_t>(GST_VIDEO_INFO_FPS_N(&info));
        d.rateDenominator = static_cast<std::uint32_t>(GST_VIDEO_INFO_FPS_D(&info));
        if (d.width < 2 || d.height < 1 || d.width > 7680 || d.height > 4320) {
            why = "the picture size is not one a format has";
            return 1;
        }
        if (d.interlaced && d.height % 2 != 0) {  // woven fields: half the lines each
            why = "an interlaced picture of " + std::to_string(d.height) + " lines does not hold two whole fields";
            return 1;
        }
        judge_ = std::make_unique<FilePictureJudge>(result_);
        return 0;
    }

    // One picture: the rows first, first + step, ... of the frame.
    void Field(const std::uint8_t* data, std::int64_t stride, std::uint32_t first, std::uint32_t step) {
        const StreamDescription& d = result_.description;
        const std::int64_t rowBytes = std::int64_t{d.width} * 2;
        const std::uint8_t* row0 = data + first * stride;
        bool equal = true;
        for (std::uint32_t row = first + step; row < d.height && equal; row += step)
            equal = std::memcmp(data + row * stride, row0, static_cast<std::size_t>(rowBytes)) == 0;
        line_.assign(row0, row0 + rowBytes);
        if (equal && IsBlack(line_.data(), static_cast<std::int32_t>(d.width), rowBytes)) {
            if (started_)
                ++heldBlack_;
            else
                judge_->Gap();
            return;
        }
        started_ = true;
        for (; heldBlack_ > 0; --heldBlack_) judge_->Missing();
        judge_->Picture(line_.data(), rowBytes, kVideoFormat8Bit422, equal);
    }

    const std::string& path_;
    StreamResult& result_;
    std::unique_ptr<FilePictureJudge> judge_;
    bool started_ = false;        // the wipe has begun
    std::int64_t heldBlack_ = 0;  // black pictures since the wipe was last seen
    std::vector<std::uint8_t> line_;
};

// The sound of the audio track, in order.
class SoundReader {
public:
    SoundReader(const std::string& path, StreamResult& result, FilePictureJudge* pictures)
        : path_(path), result_(result), pictures_(pictures) {}

    Step Next(GstCaps* caps, GstBuffer* buffer, std::string& why) {
        GstAudioInfo info;
        if (!gst_audio_info_from_caps(&info, caps) || GST_AUDIO_INFO_FORMAT(&info) != GST_AUDIO_FORMAT_S16 ||
            GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED || GST_AUDIO_INFO_CHANNELS(&info) < 1 ||
            GST_AUDIO_INFO_CHANNELS(&info) > 64 || GST_AUDIO_INFO_RATE(&info) < 400) {
            why = "the sound is not interleaved 16-bit PCM of 1 to 64 channels";
            return Step::kFail;
        }
        StreamDescription& d = result_.description;
        if (!judge_) {
            d.essence = Essence::kAudio;
            d.name = path_ + " (audio)";
            d.channels = static_cast<std::uint32_t>(GST_AUDIO_INFO_CHANNELS(&info));
            d.sampleBits = 16;
            d.clockRate = static_cast<std::uint32_t>(GST_AUDIO_INFO_RATE(&info));
            judge_ = std::make_unique<FileSoundJudge>(result_, pictures_);
            zeros_.assign(std::size_t{kSliceFrames} * d.channels * 2, 0);
        }
        if (static_cast<std::uint32_t>(GST_AUDIO_INFO_CHANNELS(&info)) != d.channels ||
            static_cast<std::uint32_t>(GST_AUDIO_INFO_RATE(&info)) != d.clockRate) {
            result_.AddFault(FaultKind::kBadPayload, 0, "the sound's format changes");
            return Step::kStop;
        }
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return Step::kGoOn;
        const std::size_t frameBytes = std::size_t{d.channels} * 2;
        const auto frames = static_cast<std::uint32_t>(map.size / frameBytes);
        if (map.size % frameBytes != 0)
            result_.AddFault(FaultKind::kBadPayload, 0, std::to_string(map.size) + " bytes are not whole sample frames");
        const bool silent = IsSilent(map.data, frames * frameBytes);
        if (frames > 0 && started_ && silent) {
            heldSilence_ += frames;
        } else if (frames > 0) {
            started_ = started_ || !silent;
            // Silence amid the tone is judged as what it is: a break.
            while (heldSilence_ > 0) {
                const auto part = static_cast<std::uint32_t>(heldSilence_ < kSliceFrames ? heldSilence_ : kSliceFrames);
                judge_->Slice(zeros_.data(), part);
                heldSilence_ -= part;
            }
            judge_->Slice(map.data, frames);
        }
        gst_buffer_unmap(buffer, &map);
        return Step::kGoOn;
    }

    // Silence to the end is the end gap; silence throughout is no tone.
    void Finish() {
        if (!judge_) return;
        judge_->Finish();
        if (!started_) result_.AddFault(FaultKind::kToneBreak, 0, "the sound is silence throughout");
    }

    bool Started() const { return judge_ != nullptr; }

private:
    const std::string& path_;
    StreamResult& result_;
    FilePictureJudge* pictures_;
    std::unique_ptr<FileSoundJudge> judge_;
    bool started_ = false;          // anything but silence has come
    std::int64_t heldSilence_ = 0;  // silent sample frames since
    std::vector<std::uint8_t> zeros_;
};

// Reads one track of the file with `reader`; 0, or 1 and `why`.
template <typename Reader>
int ReadTrack(const std::string& path, const char* kind, Reader& reader, std::string& why,
              const std::atomic<bool>& stop) {
    DemuxedTrack track(kind);
    if (track.Open(path, why) != 0) return 1;
    const auto each = [&](GstCaps* caps, GstBuffer* buffer) {
        return stop.load() ? Step::kStop : reader.Next(caps, buffer, why);
    };
    if (track.ForEach(each, why) != 0) return 1;
    reader.Finish();
    return 0;
}

}  // namespace

int AnalyzeMatroskaFile(const std::string& path, std::vector<StreamResult>& out, std::string& why,
                        const std::atomic<bool>& stop) {
    out.clear();
    std::string reason;
    std::uint8_t head[64] = {};
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const auto fileBytes = static_cast<std::uint64_t>(file ? static_cast<std::streamoff>(file.tellg()) : 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(head), sizeof head);
    std::string ending;
    const MatroskaEnd end =
        ReadMatroskaEnd({head, static_cast<std::size_t>(file.gcount() > 0 ? file.gcount() : 0)}, fileBytes, ending);
    if (end == MatroskaEnd::kNotMatroska) {
        why = path + ": not a Matroska file (" + ending + ")";
        return 1;
    }
    StreamResult video;
    PictureReader pictures(path, video);  // judges the sound's alignment too
    if (ReadTrack(path, "video", pictures, reason, stop) != 0) {
        why = path + ": " + reason;
        return 1;
    }
    StreamResult audio;
    SoundReader sound(path, audio, pictures.Judge().get());
    if (ReadTrack(path, "audio", sound, reason, stop) != 0) {
        why = path + ": " + reason;
        return 1;
    }
    if (pictures.Judge()) out.push_back(std::move(video));
    if (sound.Started()) out.push_back(std::move(audio));
    if (out.empty()) {
        why = path + ": no raw video or audio track in the file" + (end == MatroskaEnd::kUnfinished ? "; " + ending : "");
        return 1;
    }
    if (end == MatroskaEnd::kUnfinished) out.front().AddFault(FaultKind::kFileIncomplete, 0, ending);
    return 0;
}

}  // namespace kestrum::analyze
