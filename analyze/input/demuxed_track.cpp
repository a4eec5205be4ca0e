#include "analyze/input/demuxed_track.h"

#include <gst/app/gstappsink.h>

#include <chrono>
#include <cstring>

namespace kestrum::analyze {
namespace {

// No sample and no end for this long: the file is not being read.
constexpr auto kMostWait = std::chrono::seconds(10);
constexpr GstClockTime kPullWait = 100 * GST_MSECOND;

// One line from GStreamer's error.
std::string ErrorText(GstMessage* message) {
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

}  // namespace

DemuxedTrack::~DemuxedTrack() {
    if (pipeline_ == nullptr) return;
    // The sink first: it lets go of a streaming thread waiting for room in
    // it, which the demuxer's stopping would wait for.
    if (sink_ != nullptr) gst_element_set_state(sink_, GST_STATE_NULL);
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

int DemuxedTrack::Open(const std::string& path, std::string& why) {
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
    // The sink plays before anything flows, and the pipeline's state change
    // leaves it alone: a sink filled up (max-buffers) while its own state
    // was changing would hold the streaming thread with the lock that change
    // waits for, and set_state would never return.
    gst_element_set_locked_state(sink_, TRUE);
    if (gst_element_set_state(sink_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
        gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        GstMessage* message = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR);
        why = message != nullptr ? ErrorText(message) : "the file cannot be read";
        if (message != nullptr) gst_message_unref(message);
        return 1;
    }
    return 0;
}

int DemuxedTrack::Next(SamplePtr& sample, GstCaps*& caps, GstBuffer*& buffer, std::string& why) {
    const auto lastProgress = std::chrono::steady_clock::now();
    // A wanted track that is not raw is refused whenever it was seen: its
    // pad comes on the streaming thread, before the pads are done and
    // before the end, so it is looked at after either (a track dropped
    // without a word would leave the rest judged as if it were all).
    const auto refused = [&] {
        if (!refusedSet_.load(std::memory_order_acquire)) return false;
        why = "the " + std::string(kind_) + " track is " + refused_ + ", not raw: it cannot be judged";
        return true;
    };
    for (;;) {
        if (refused()) return -1;
        sample.reset(gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), kPullWait));
        if (sample) {
            caps = gst_sample_get_caps(sample.get());
            buffer = gst_sample_get_buffer(sample.get());
            if (caps != nullptr && buffer != nullptr) return 1;
            why = "a " + std::string(kind_) + " buffer comes without its format";
            return -1;
        }
        if (gst_app_sink_is_eos(GST_APP_SINK(sink_))) return refused() ? -1 : 0;
        if (padsDone_.load() && !linked_.load()) return refused() ? -1 : 0;
        if (GstMessage* message = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
            why = ErrorText(message);
            gst_message_unref(message);
            // The demuxer stops with an error when a track it found is
            // linked to nothing; that is this reader's own doing.
            if (refused()) return -1;
            if (padsDone_.load() && !linked_.load()) return 0;
            return -1;
        }
        if (std::chrono::steady_clock::now() - lastProgress > kMostWait) {
            why = "the file stalls: nothing read for " + std::to_string(kMostWait.count()) + " s";
            return -1;
        }
    }
}

void DemuxedTrack::OnPadAdded(GstElement*, GstPad* pad, gpointer self) {
    auto* track = static_cast<DemuxedTrack*>(self);
    gchar* name = gst_pad_get_name(pad);
    const bool wanted = name != nullptr && std::strncmp(name, track->kind_, std::strlen(track->kind_)) == 0;
    g_free(name);
    if (!wanted || track->linked_.load() || track->refusedSet_.load()) return;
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

void DemuxedTrack::OnNoMorePads(GstElement*, gpointer self) {
    static_cast<DemuxedTrack*>(self)->padsDone_.store(true);
}

}  // namespace kestrum::analyze
