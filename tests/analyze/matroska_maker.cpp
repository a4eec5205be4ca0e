#include "matroska_maker.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "signal/audio_slice.h"
#include "signal/tone.h"

namespace kestrum::analyze_test {
namespace {

constexpr std::int64_t kLateSamples = 30;

// The wipe at `edge` as the 8-bit picture (Cb/Cr then Y): black before it,
// white from it; all black at the width.
std::vector<std::uint8_t> Picture(const MatroskaShape& shape, std::int32_t edge) {
    std::vector<std::uint8_t> picture;
    for (std::int32_t line = 0; line < shape.height; ++line)
        for (std::int32_t x = 0; x < shape.width; ++x) {
            picture.push_back(0x80);
            picture.push_back(x < edge ? 0x10 : 0xEB);
        }
    return picture;
}

struct ElementUnref {
    void operator()(GstElement* element) const { gst_object_unref(element); }
};

}  // namespace

int MakeMatroska(const MatroskaShape& shape, const std::string& path, std::string& why) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) {
        why = "GStreamer does not start";
        return 1;
    }
    const double samplesPerFrame = static_cast<double>(shape.sampleRate) /
                                   (static_cast<double>(shape.rateNumerator) / shape.rateDenominator);
    // The output's own cadence for its black and silent frames.
    const auto outputSamples = [&](std::int64_t frames) {
        return frames * shape.sampleRate * shape.rateDenominator / shape.rateNumerator;
    };
    const std::int32_t total = shape.gapBefore + shape.frames + shape.gapAfter;

    // Where each file frame's sound begins, and the sound of the whole file:
    // silence, the playout's tone from its frame 0, silence.
    std::vector<std::int64_t> starts;
    for (std::int32_t f = 0; f <= shape.gapBefore; ++f) starts.push_back(outputSamples(f));
    const std::int64_t toneStart = starts.back();
    std::int64_t toneSamples = 0;
    for (std::int32_t c = 0; c < shape.frames; ++c) {
        toneSamples += signal::ComputeAudioSlice(c, samplesPerFrame, shape.sampleRate).sampleFrames;
        starts.push_back(toneStart + toneSamples);
    }
    for (std::int32_t k = 1; k <= shape.gapAfter; ++k) starts.push_back(toneStart + toneSamples + outputSamples(k));
    const auto channels = static_cast<std::size_t>(shape.channels);
    std::vector<std::int16_t> sound(static_cast<std::size_t>(starts.back()) * channels, 0);
    {
        std::vector<std::int16_t> buffer(signal::ToneBufferSamples(shape.sampleRate, shape.channels));
        signal::BuildTone(buffer.data(), shape.sampleRate, shape.channels);
        std::vector<std::int16_t> tone;  // the stream, sample frame by sample frame
        for (std::int32_t c = 0; c <= shape.frames; ++c) {  // one frame more, for what a fault takes out
            const auto slice = signal::ComputeAudioSlice(c, samplesPerFrame, shape.sampleRate);
            const std::int16_t* from = buffer.data() + slice.offsetFrames * channels;
            tone.insert(tone.end(), from, from + static_cast<std::size_t>(slice.sampleFrames) * channels);
        }
        // The fault's frame is only looked up when there is a fault: a shape
        // without one may be shorter than the default fault frame.
        const bool faulty = shape.fault == MatroskaFault::kAudioGap || shape.fault == MatroskaFault::kMissingFrame;
        if (faulty && (shape.faultFrame < 0 || shape.faultFrame >= shape.frames)) {
            why = "the fault frame is not a frame of the signal";
            return 1;
        }
        const std::int64_t faultSample =
            faulty ? starts[static_cast<std::size_t>(shape.gapBefore + shape.faultFrame)] - toneStart : 0;
        if (shape.fault == MatroskaFault::kAudioGap)
            tone.erase(tone.begin() + (faultSample + 100) * shape.channels,
                       tone.begin() + (faultSample + 101) * shape.channels);
        if (shape.fault == MatroskaFault::kAudioLate)
            tone.insert(tone.begin(), static_cast<std::size_t>(kLateSamples) * channels, 0);
        if (shape.fault == MatroskaFault::kMissingFrame) {
            const std::int64_t end = starts[static_cast<std::size_t>(shape.gapBefore + shape.faultFrame + 1)] - toneStart;
            std::fill(tone.begin() + faultSample * shape.channels, tone.begin() + end * shape.channels, 0);
        }
        std::copy(tone.begin(), tone.begin() + toneSamples * shape.channels, sound.begin() + toneStart * shape.channels);
    }

    GError* error = nullptr;
    std::unique_ptr<GstElement, ElementUnref> pipeline(gst_parse_launch(
        shape.audio ? "appsrc name=v format=time ! queue ! matroskamux name=m ! filesink name=f "
                      "appsrc name=a format=time ! queue ! m.audio_%u"
                    : "appsrc name=v format=time ! queue ! matroskamux ! filesink name=f",
        &error));
    if (!pipeline) {
        why = error != nullptr ? error->message : "the pipeline does not parse";
        if (error != nullptr) g_error_free(error);
        return 1;
    }
    GstElement* video = gst_bin_get_by_name(GST_BIN(pipeline.get()), "v");
    GstElement* audio = shape.audio ? gst_bin_get_by_name(GST_BIN(pipeline.get()), "a") : nullptr;
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline.get()), "f");
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    GstCaps* videoCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "UYVY", "width", G_TYPE_INT,
                                             shape.width, "height", G_TYPE_INT, shape.height, "framerate",
                                             GST_TYPE_FRACTION, shape.rateNumerator, shape.rateDenominator, nullptr);
    g_object_set(video, "caps", videoCaps, nullptr);
    gst_caps_unref(videoCaps);
    if (audio != nullptr) {
        GstCaps* audioCaps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                                 G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, shape.sampleRate,
                                                 "channels", G_TYPE_INT, shape.channels, nullptr);
        g_object_set(audio, "caps", audioCaps, nullptr);
        gst_caps_unref(audioCaps);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);

    const auto timeOf = [&](std::int64_t frame) {
        return gst_util_uint64_scale(static_cast<guint64>(frame), GST_SECOND * shape.rateDenominator,
                                     static_cast<guint64>(shape.rateNumerator));
    };
    const auto stamped = [&](const void* data, std::size_t bytes, std::int64_t frame) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
        gst_buffer_fill(buffer, 0, data, bytes);
        GST_BUFFER_PTS(buffer) = timeOf(frame);
        GST_BUFFER_DURATION(buffer) = timeOf(frame + 1) - timeOf(frame);
        return buffer;
    };
    for (std::int32_t f = 0; f < total; ++f) {
        const std::int32_t counter = f - shape.gapBefore;
        const bool signal = counter >= 0 && counter < shape.frames;
        const bool here = signal && counter == shape.faultFrame;
        std::int32_t edge = signal ? counter % shape.width : shape.width;
        if (here && shape.fault == MatroskaFault::kRepeatedPicture) edge = (counter - 1) % shape.width;
        if (here && shape.fault == MatroskaFault::kMissingFrame) edge = shape.width;
        if (!(here && shape.fault == MatroskaFault::kDroppedPicture)) {
            const std::vector<std::uint8_t> picture = Picture(shape, edge);
            gst_app_src_push_buffer(GST_APP_SRC(video), stamped(picture.data(), picture.size(), f));
        }
        if (audio != nullptr) {
            const std::int64_t from = starts[static_cast<std::size_t>(f)];
            const std::int64_t to = starts[static_cast<std::size_t>(f) + 1];
            gst_app_src_push_buffer(GST_APP_SRC(audio),
                                    stamped(sound.data() + from * shape.channels,
                                            static_cast<std::size_t>(to - from) * channels * 2, f));
        }
    }
    gst_app_src_end_of_stream(GST_APP_SRC(video));
    gst_object_unref(video);
    if (audio != nullptr) {
        gst_app_src_end_of_stream(GST_APP_SRC(audio));
        gst_object_unref(audio);
    }
    GstBus* bus = gst_element_get_bus(pipeline.get());
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool finished = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    why = "the muxer did not finish the file";
    if (message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        if (failure != nullptr) {
            why += std::string(": ") + failure->message;
            g_error_free(failure);
        }
    }
    if (message != nullptr) gst_message_unref(message);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (!finished) return 1;
    why.clear();
    return 0;
}

}  // namespace kestrum::analyze_test
