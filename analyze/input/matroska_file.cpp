#include "analyze/input/matroska_file.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "analyze/input/file_signal.h"
#include "outputs/common/signal_readers/wipe_reading.h"
#include "playout/output_library.h"

namespace kestrum::analyze {
namespace {

// No sample and no end for this long: the file is not being read.
constexpr auto kMostWait = std::chrono::seconds(10);
constexpr GstClockTime kPullWait = 100 * GST_MSECOND;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

// One track of the file (the first video or audio track), demuxed by
// matroskademux into an appsink and pulled synchronously.
class DemuxedTrack {
public:
    explicit DemuxedTrack(const char* kind) : kind_(kind) {}
    ~DemuxedTrack() {
        if (pipeline_ != nullptr) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
        }
    }
    DemuxedTrack(const DemuxedTrack&) = delete;
    DemuxedTrack& operator=(const DemuxedTrack&) = delete;

    int Open(const std::string& path, std::string& why) {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            why = std::string("GStreamer does not start: ") + (error != nullptr ? error->message : "?");
            if (error != nullptr) g_error_free(error);
            return 1;
        }
        pipeline_ = gst_pipeline_new(nullptr);
        GstElement* source = gst_element_factory_make("filesrc", nullptr);
        GstElement* demux = gst_element_factory_make("matroskademux", nullptr);
        sink_ = gst_element_factory_make("appsink", nullptr);
        if (source == nullptr || demux == nullptr || sink_ == nullptr) {
            for (GstElement* made : {source, demux, sink_})
                if (made != nullptr) gst_object_unref(made);
            sink_ = nullptr;
            why = "the GStreamer elements filesrc, matroskademux and appsink are needed (gstreamer1.0-plugins-good)";
            return 1;
        }
        gst_bin_add_many(GST_BIN(pipeline_), source, demux, sink_, nullptr);
        g_object_set(source, "location", path.c_str(), nullptr);
        // As fast as the file reads, a few samples at a time; a track the file
        // lacks must not hold the pipeline back.
        g_object_set(sink_, "sync", FALSE, "async", FALSE, "max-buffers", 8u, "emit-signals", FALSE, nullptr);
        if (!gst_element_link(source, demux)) {
            why = "the demuxer cannot be linked";
            return 1;
        }
        g_signal_connect(demux, "pad-added", G_CALLBACK(OnPadAdded), this);
        g_signal_connect(demux, "no-more-pads", G_CALLBACK(OnNoMorePads), this);
        bus_ = gst_element_get_bus(pipeline_);
        gst_object_unref(bus_);  // the pipeline keeps it
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            why = BusError("the file cannot be read");
            return 1;
        }
        return 0;
    }

    // 1 and `sample`, 0 at the end (or when the file has no such track:
    // Present() says which), -1 and `why`.
    int Next(SamplePtr& sample, std::string& why) {
        auto lastProgress = std::chrono::steady_clock::now();
        for (;;) {
            if (refusedSet_.load(std::memory_order_acquire)) {
                why = "the " + std::string(kind_) + " track is not raw: " + refused_;
                return -1;
            }
            sample.reset(gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), kPullWait));
            if (sample) return 1;
            if (gst_app_sink_is_eos(GST_APP_SINK(sink_))) return 0;
            if (padsDone_.load() && !linked_.load()) return 0;
            if (GstMessage* message = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
                why = ErrorText(message);
                gst_message_unref(message);
                // The demuxer stops with an error when a track it found is
                // linked to nothing; that is this reader's own doing.
                if (padsDone_.load() && !linked_.load()) return 0;
                return -1;
            }
            if (std::chrono::steady_clock::now() - lastProgress > kMostWait) {
                why = "the file stalls: nothing read for " + std::to_string(kMostWait.count()) + " s";
                return -1;
            }
        }
    }

    bool Present() const { return linked_.load(); }

private:
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer self) {
        auto* track = static_cast<DemuxedTrack*>(self);
        gchar* name = gst_pad_get_name(pad);
        const bool wanted = name != nullptr && std::strncmp(name, track->kind_, std::strlen(track->kind_)) == 0;
        g_free(name);
        if (!wanted || track->linked_.load()) return;
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
        const GstStructure* structure = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
        const std::string media = structure != nullptr ? gst_structure_get_name(structure) : "";
        if (caps != nullptr) gst_caps_unref(caps);
        if (media != std::string(track->kind_) + "/x-raw") {
            track->refused_ = media.empty() ? "no caps" : media;
            track->refusedSet_.store(true, std::memory_order_release);
            return;
        }
        GstPad* sinkPad = gst_element_get_static_pad(track->sink_, "sink");
        if (gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK) track->linked_.store(true);
        gst_object_unref(sinkPad);
    }

    static void OnNoMorePads(GstElement*, gpointer self) { static_cast<DemuxedTrack*>(self)->padsDone_.store(true); }

    // One line from GStreamer's error.
    static std::string ErrorText(GstMessage* message) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string text = "not a Matroska file, or a damaged one";
        if (error != nullptr) {
            text += std::string(" (") + error->message + ")";
            g_error_free(error);
        }
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        return text;
    }

    std::string BusError(const char* fallback) {
        GstMessage* message = bus_ != nullptr ? gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR) : nullptr;
        if (message == nullptr) return fallback;
        std::string text = ErrorText(message);
        gst_message_unref(message);
        return text;
    }

    const char* kind_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;  // owned by the pipeline
    GstBus* bus_ = nullptr;       // owned by the pipeline
    std::atomic<bool> linked_{false};
    std::atomic<bool> padsDone_{false};
    std::string refused_;  // the caps of a wanted track that is not raw, written once
    std::atomic<bool> refusedSet_{false};
};

bool IsBlack(const std::uint8_t* line, std::int32_t width, std::int64_t bytes) {
    const auto reading = signal_readers::ReadWipePicture(line, width, 1, bytes, kVideoFormat8Bit422);
    return reading.Ok() && reading.edge >= width;
}

int ReadVideo(const std::string& path, StreamResult& result, std::unique_ptr<FilePictureJudge>& judge,
              std::string& why) {
    DemuxedTrack track("video");
    if (track.Open(path, why) != 0) return 1;
    StreamDescription& d = result.description;
    GstVideoInfo first;
    bool started = false;       // the wipe has begun
    std::int64_t heldBlack = 0;  // black pictures since the wipe was last seen
    std::vector<std::uint8_t> line;
    for (;;) {
        SamplePtr sample;
        const int got = track.Next(sample, why);
        if (got < 0) return 1;
        if (got == 0) break;
        GstVideoInfo info;
        GstCaps* caps = gst_sample_get_caps(sample.get());
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) {
            why = "a picture comes without a format";
            return 1;
        }
        if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_UYVY) {
            why = std::string("the pictures are ") + gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)) +
                  ", not 8-bit UYVY";
            return 1;
        }
        if (!judge) {
            first = info;
            d.essence = Essence::kVideo;
            d.name = path + " (video)";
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
            judge = std::make_unique<FilePictureJudge>(result);
        }
        if (GST_VIDEO_INFO_WIDTH(&info) != GST_VIDEO_INFO_WIDTH(&first) ||
            GST_VIDEO_INFO_HEIGHT(&info) != GST_VIDEO_INFO_HEIGHT(&first)) {
            result.AddFault(FaultKind::kBadPayload, judge->NextPictureNs(), "the picture size changes");
            break;
        }
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            result.AddFault(FaultKind::kPictureIncomplete, judge->NextPictureNs(), "a picture is cut short");
            continue;
        }
        ++result.packets;
        const auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const std::int64_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        const std::int64_t rowBytes = std::int64_t{d.width} * 2;
        const int fields = d.interlaced ? 2 : 1;
        const bool bottomFirst = d.interlaced && GST_VIDEO_INFO_FIELD_ORDER(&info) == GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST;
        for (int f = 0; f < fields; ++f) {
            const std::uint32_t firstRow = fields == 1 ? 0 : static_cast<std::uint32_t>(bottomFirst ? 1 - f : f);
            const std::uint8_t* row0 = data + firstRow * stride;
            bool equal = true;
            for (std::uint32_t row = firstRow + fields; row < d.height && equal; row += static_cast<std::uint32_t>(fields))
                equal = std::memcmp(data + row * stride, row0, static_cast<std::size_t>(rowBytes)) == 0;
            line.assign(row0, row0 + rowBytes);
            if (equal && IsBlack(line.data(), static_cast<std::int32_t>(d.width), rowBytes)) {
                if (started)
                    ++heldBlack;
                else
                    judge->Gap();
                continue;
            }
            started = true;
            for (; heldBlack > 0; --heldBlack) judge->Missing();
            judge->Picture(line.data(), rowBytes, kVideoFormat8Bit422, equal);
        }
        gst_video_frame_unmap(&frame);
    }
    // Black to the end is the end gap; black throughout is no signal.
    for (; heldBlack > 0; --heldBlack) judge->Gap();
    if (judge && !started)
        result.AddFault(FaultKind::kWrongLevels, 0, "no picture of the file carries the wipe");
    return 0;
}

bool IsSilent(const std::uint8_t* data, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        if (data[i] != 0) return false;
    return true;
}

int ReadAudio(const std::string& path, StreamResult& result, FilePictureJudge* pictures, bool& present,
              std::string& why) {
    DemuxedTrack track("audio");
    if (track.Open(path, why) != 0) return 1;
    StreamDescription& d = result.description;
    std::unique_ptr<FileSoundJudge> judge;
    bool started = false;        // the tone (or anything but silence) has begun
    std::int64_t heldSilence = 0;  // silent sample frames since
    std::vector<std::uint8_t> zeros;
    for (;;) {
        SamplePtr sample;
        const int got = track.Next(sample, why);
        if (got < 0) return 1;
        if (got == 0) break;
        GstAudioInfo info;
        GstCaps* caps = gst_sample_get_caps(sample.get());
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        if (caps == nullptr || buffer == nullptr || !gst_audio_info_from_caps(&info, caps)) {
            why = "a sound buffer comes without a format";
            return 1;
        }
        if (GST_AUDIO_INFO_FORMAT(&info) != GST_AUDIO_FORMAT_S16 ||
            GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED || GST_AUDIO_INFO_CHANNELS(&info) < 1 ||
            GST_AUDIO_INFO_CHANNELS(&info) > 64 || GST_AUDIO_INFO_RATE(&info) < 400) {
            why = "the sound is not interleaved 16-bit PCM of 1 to 64 channels";
            return 1;
        }
        if (!judge) {
            d.essence = Essence::kAudio;
            d.name = path + " (audio)";
            d.channels = static_cast<std::uint32_t>(GST_AUDIO_INFO_CHANNELS(&info));
            d.sampleBits = 16;
            d.clockRate = static_cast<std::uint32_t>(GST_AUDIO_INFO_RATE(&info));
            judge = std::make_unique<FileSoundJudge>(result, pictures);
            zeros.assign(std::size_t{4800} * d.channels * 2, 0);
        }
        if (static_cast<std::uint32_t>(GST_AUDIO_INFO_CHANNELS(&info)) != d.channels ||
            static_cast<std::uint32_t>(GST_AUDIO_INFO_RATE(&info)) != d.clockRate) {
            result.AddFault(FaultKind::kBadPayload, 0, "the sound's format changes");
            break;
        }
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) continue;
        const std::size_t frameBytes = std::size_t{d.channels} * 2;
        const auto frames = static_cast<std::uint32_t>(map.size / frameBytes);
        if (map.size % frameBytes != 0)
            result.AddFault(FaultKind::kBadPayload, 0, std::to_string(map.size) + " bytes are not whole sample frames");
        if (frames > 0 && started && IsSilent(map.data, frames * frameBytes)) {
            heldSilence += frames;
        } else if (frames > 0) {
            started = started || !IsSilent(map.data, frames * frameBytes);
            // Silence amid the tone is judged as what it is: a break.
            for (; heldSilence > 0;) {
                const auto part = static_cast<std::uint32_t>(heldSilence < 4800 ? heldSilence : 4800);
                judge->Slice(zeros.data(), part);
                heldSilence -= part;
            }
            judge->Slice(map.data, frames);
        }
        gst_buffer_unmap(buffer, &map);
    }
    present = track.Present() && judge != nullptr;
    if (judge) judge->Finish();
    if (judge && !started) result.AddFault(FaultKind::kToneBreak, 0, "the sound is silence throughout");
    return 0;
}

}  // namespace

int AnalyzeMatroskaFile(const std::string& path, std::vector<StreamResult>& out, std::string& why) {
    out.clear();
    StreamResult video;
    std::unique_ptr<FilePictureJudge> pictures;  // judges the sound's alignment too
    std::string reason;
    if (ReadVideo(path, video, pictures, reason) != 0) {
        why = path + ": " + reason;
        return 1;
    }
    StreamResult audio;
    bool haveAudio = false;
    if (ReadAudio(path, audio, pictures.get(), haveAudio, reason) != 0) {
        why = path + ": " + reason;
        return 1;
    }
    if (pictures) out.push_back(std::move(video));
    if (haveAudio) out.push_back(std::move(audio));
    if (out.empty()) {
        why = path + ": no raw video or audio track in the file";
        return 1;
    }
    return 0;
}

}  // namespace kestrum::analyze
