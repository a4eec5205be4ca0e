#include "outputs/gstreamer/engine/pipeline.h"

#include <gst/app/gstappsrc.h>
#include <gst/net/gstptpclock.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <utility>

#include "outputs/gstreamer/config/file_target.h"
#include "outputs/gstreamer/engine/state_change.h"
#include "outputs/common/format/format_math.h"
#include "outputs/common/format/frame_rate.h"

namespace kestrum::gst_output {
namespace {

constexpr std::chrono::milliseconds kStartTimeout{5000};
constexpr std::chrono::milliseconds kEndTimeout{3000};
constexpr std::uint32_t kPoolMinBuffers = 4;

// The caps' fraction; an entry without a usable rate plays at 25.
void RateFraction(double rate, std::int32_t& numerator, std::int32_t& denominator) {
    outputs::RateFraction fraction = outputs::FrameRateFraction(rate);
    if (fraction.numerator == 0) fraction = {25, 1};
    numerator = static_cast<std::int32_t>(fraction.numerator);
    denominator = static_cast<std::int32_t>(fraction.denominator);
}

std::string FileNameSafe(const std::string& text) {
    std::string out;
    for (char c : text) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '-';
    return out;
}

// Reports are one line: line ends inside become spaces, trailing ones go.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

Pipeline::~Pipeline() {
    Stop();
    if (pool_) gst_buffer_pool_set_active(pool_.get(), FALSE);
}

std::string Pipeline::MakeElement(const char* factory, GstElement*& element, const char* name) {
    element = gst_element_factory_make(factory, name);
    if (!element) return "the GStreamer element '" + std::string(factory) + "' is not installed";
    gst_bin_add(GST_BIN(pipeline_.get()), element);
    return {};
}

std::string Pipeline::AddTail(const std::string& description, GstElement*& first) {
    GError* raw = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw);
    ErrorPtr error(raw);
    if (!bin || error) {
        if (bin) gst_object_unref(bin);
        return "the pipeline tail '" + description + "' does not parse: " + (error ? error->message : "no element");
    }
    gst_bin_add(GST_BIN(pipeline_.get()), bin);
    first = bin;
    return CheckTailLocations(GST_BIN(bin));
}

std::string Pipeline::CheckTailLocations(GstBin* tail) {
    std::string fault;
    GstIterator* elements = gst_bin_iterate_recurse(tail);
    gst_iterator_foreach(
        elements,
        [](const GValue* item, gpointer data) {
            auto& found = *static_cast<std::string*>(data);
            GstElement* element = GST_ELEMENT(g_value_get_object(item));
            if (!found.empty() || !GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) return;
            GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "location");
            if (!property || property->value_type != G_TYPE_STRING) return;
            gchar* location = nullptr;
            g_object_get(element, "location", &location, nullptr);
            if (location) found = CheckFileTarget(location);
            g_free(location);
        },
        &fault);
    gst_iterator_free(elements);
    return fault.empty() ? fault : "the pipeline tail cannot write: " + fault;
}

std::string Pipeline::LinkChain(std::initializer_list<GstElement*> chain) {
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        if (previous && !gst_element_link(previous, element)) {
            CharPtr from(gst_element_get_name(previous));
            CharPtr to(gst_element_get_name(element));
            return "cannot link '" + std::string(from.get()) + "' to '" + to.get() + "'";
        }
        previous = element;
    }
    return {};
}

std::string Pipeline::SetUpClock(const ClockChoice& choice) {
    if (!choice.ptp) {
        clock_.reset(gst_system_clock_obtain());
    } else {
        if (!gst_ptp_is_initialized() && !gst_ptp_init(GST_PTP_CLOCK_ID_NONE, nullptr))
            return "PTP could not be started (gst-ptp-helper is missing or lacks its rights); the output is not "
                   "opened";
        GstClock* ptp = gst_ptp_clock_new("kestrum-ptp", choice.ptpDomain);
        if (!ptp) return "no PTP clock for domain " + std::to_string(choice.ptpDomain);
        clock_.reset(GST_CLOCK(gst_object_ref_sink(ptp)));
        if (!gst_clock_wait_for_sync(clock_.get(), choice.ptpTimeoutSeconds * GST_SECOND))
            return "no PTP grandmaster answered in domain " + std::to_string(choice.ptpDomain) + " within " +
                   std::to_string(choice.ptpTimeoutSeconds) + " s; the output is not opened";
    }
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_.get()), clock_.get());
    return {};
}

std::string Pipeline::Build(const outputs::OutputEntry& entry, const SinkPlan& plan, const ClockChoice& clock,
                            const std::string& name) {
    name_ = name;
    video_.layout = entry.offers16Bit ? PackedLayout::kUyvp : PackedLayout::kUyvy;
    video_.width = entry.video.width;
    video_.height = entry.video.height;
    video_.interlaced = !outputs::IsProgressive(entry.video);
    video_.bottomFieldFirst = video_.interlaced && outputs::FirstField(entry.video) == 1;
    RateFraction(entry.video.frameRate, video_.rateNumerator, video_.rateDenominator);
    if (video_.width <= 0 || video_.height <= 0 || video_.width % 2 != 0 || video_.width > 16384 ||
        video_.height > 16384)
        return "a picture of " + std::to_string(video_.width) + "x" + std::to_string(video_.height) +
               " cannot be sent (an even width and a height from 1 to 16384)";
    if (!plan.sink) return "no sink";
    GstElement* pipeline = gst_pipeline_new(FileName().c_str());
    if (!pipeline) return "cannot create a pipeline";
    pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(pipeline)));
    if (std::string fault = SetUpClock(clock); !fault.empty()) return fault;

    SinkKind& sink = *plan.sink;
    if (std::string fault = sink.Begin(*this); !fault.empty()) return fault;
    if (sink.TakesVideo())
        if (std::string fault = AddVideoBranch(sink); !fault.empty()) return fault;
    const bool hasAudio = entry.audio.channels > 0 && entry.audio.sampleRate > 0;
    if (hasAudio && sink.TakesAudio())
        if (std::string fault = AddAudioBranch(entry, sink); !fault.empty()) return fault;
    return {};
}

std::string Pipeline::AddVideoBranch(SinkKind& sink) {
    // Shape and caps of the pictures as the appsrc hands them on.
    GstVideoInfo info;
    const GstVideoFormat format = video_.layout == PackedLayout::kUyvp ? GST_VIDEO_FORMAT_UYVP : GST_VIDEO_FORMAT_UYVY;
    gst_video_info_set_interlaced_format(
        &info, format, video_.interlaced ? GST_VIDEO_INTERLACE_MODE_INTERLEAVED : GST_VIDEO_INTERLACE_MODE_PROGRESSIVE,
        static_cast<guint>(video_.width), static_cast<guint>(video_.height));
    info.fps_n = video_.rateNumerator;
    info.fps_d = video_.rateDenominator;
    if (video_.interlaced)
        GST_VIDEO_INFO_FIELD_ORDER(&info) =
            video_.bottomFieldFirst ? GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST : GST_VIDEO_FIELD_ORDER_TOP_FIELD_FIRST;
    gst_video_colorimetry_from_string(&info.colorimetry, "bt709");
    video_.stride = static_cast<std::size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    video_.frameBytes = GST_VIDEO_INFO_SIZE(&info);
    CapsPtr caps(gst_video_info_to_caps(&info));

    if (std::string fault = MakeElement("appsrc", videoSource_, "video"); !fault.empty()) return fault;
    g_object_set(videoSource_, "caps", caps.get(), "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", FALSE,
                 "block", FALSE, "max-bytes", static_cast<guint64>(video_.frameBytes * 8), nullptr);

    // Not floating: the new pool's one reference is ours (a ref_sink here
    // would add a second, and every Stop would leak the pool and its two
    // wake-up descriptors).
    pool_.reset(gst_buffer_pool_new());
    GstStructure* config = gst_buffer_pool_get_config(pool_.get());
    gst_buffer_pool_config_set_params(config, caps.get(), static_cast<guint>(video_.frameBytes), kPoolMinBuffers, 0);
    if (!gst_buffer_pool_set_config(pool_.get(), config) || !gst_buffer_pool_set_active(pool_.get(), TRUE))
        return "cannot set up the video buffer pool";

    if (std::string fault = MakeElement("queue", videoQueue_); !fault.empty()) return fault;
    if (std::string fault = LinkChain({videoSource_, videoQueue_}); !fault.empty()) return fault;
    // Pictures that leave the queue for the sink's branch: what the sink got.
    ObjectPtr<GstPad> towardsSink(gst_element_get_static_pad(videoQueue_, "src"));
    gst_pad_add_probe(
        towardsSink.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer counter) {
            static_cast<std::atomic<std::uint64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
            return GST_PAD_PROBE_OK;
        },
        &videoTaken_, nullptr);
    return sink.AddVideo(*this, videoQueue_);
}

std::string Pipeline::AddAudioBranch(const outputs::OutputEntry& entry, SinkKind& sink) {
    // One or two channels have their usual positions; more take GStreamer's
    // default layout for their count, or none where it has none.
    CapsPtr caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                     "interleaved", "rate", G_TYPE_INT, entry.audio.sampleRate, "channels",
                                     G_TYPE_INT, entry.audio.channels, nullptr));
    if (entry.audio.channels > 2)
        gst_caps_set_simple(caps.get(), "channel-mask", GST_TYPE_BITMASK,
                            gst_audio_channel_get_fallback_mask(entry.audio.channels), nullptr);
    if (std::string fault = MakeElement("appsrc", audioSource_, "audio"); !fault.empty()) return fault;
    g_object_set(audioSource_, "caps", caps.get(), "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", FALSE,
                 "block", FALSE, nullptr);
    if (std::string fault = MakeElement("queue", audioQueue_); !fault.empty()) return fault;
    if (std::string fault = LinkChain({audioSource_, audioQueue_}); !fault.empty()) return fault;
    return sink.AddAudio(*this, entry, audioQueue_);
}

std::string Pipeline::FileName() const { return FileNameSafe(name_); }

std::string Pipeline::FirstBusError(GstClockTime timeout) {
    ObjectPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
    MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), timeout, GST_MESSAGE_ERROR));
    if (!message) return {};
    GError* raw = nullptr;
    gchar* rawDebug = nullptr;
    gst_message_parse_error(message.get(), &raw, &rawDebug);
    ErrorPtr error(raw);
    CharPtr debug(rawDebug);
    CharPtr source(gst_object_get_name(GST_MESSAGE_SRC(message.get())));
    // The element's own detail (e.g. why a socket could not be bound) is the
    // last line of the debug text.
    std::string detail = debug ? debug.get() : "";
    if (auto lastLine = detail.find_last_of('\n'); lastLine != std::string::npos) detail.erase(0, lastLine + 1);
    return OneLine(std::string(source ? source.get() : "?") + ": " + (error ? error->message : "an error") +
                   (detail.empty() ? "" : " (" + detail + ")"));
}

std::string Pipeline::Start() {
    // The appsrcs are live and push only once PLAYING: a sink that waited
    // for a first buffer to preroll would wait for ever. None does, those
    // inside the bins of pipeline tails included.
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline_.get()));
    gst_iterator_foreach(
        elements,
        [](const GValue* item, gpointer) {
            GstElement* element = GST_ELEMENT(g_value_get_object(item));
            if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) && !GST_IS_BIN(element) &&
                g_object_class_find_property(G_OBJECT_GET_CLASS(element), "async"))
                g_object_set(element, "async", FALSE, nullptr);
        },
        nullptr);
    gst_iterator_free(elements);

    const StateChange change = ChangeStateWithin(pipeline_.get(), GST_STATE_PLAYING, kStartTimeout);
    if (change == StateChange::kTimedOut) {
        abandoned_ = true;
        return "the pipeline did not start within 5 s (an element is blocked in its start)";
    }
    std::string fault;
    if (change == StateChange::kFailed) {
        fault = FirstBusError(0);
        if (fault.empty()) fault = "the pipeline did not start";
    } else {
        const GstStateChangeReturn reached = gst_element_get_state(
            pipeline_.get(), nullptr, nullptr, static_cast<GstClockTime>(kStartTimeout.count()) * GST_MSECOND);
        fault = FirstBusError(0);
        if (fault.empty() && reached == GST_STATE_CHANGE_FAILURE) fault = "the pipeline did not start";
        if (fault.empty() && reached == GST_STATE_CHANGE_ASYNC) fault = "the pipeline did not start within 5 s";
    }
    if (!fault.empty()) {
        if (ChangeStateWithin(pipeline_.get(), GST_STATE_NULL, kEndTimeout) == StateChange::kTimedOut)
            abandoned_ = true;
        return fault;
    }
    playing_ = true;
    return {};
}

void Pipeline::Stop() {
    // A pipeline whose state change did not return in time belongs to the
    // thread still changing it.
    if (!pipeline_ || abandoned_) return;
    if (playing_) {
        // A branch whose queue stopped on a flow error would let no
        // end-of-stream through (and call it an error): there it goes in
        // behind the queue, so a muxer still finishes its file where it can
        // write it. The other branches end from their appsrc.
        const std::pair<GstElement*, GstElement*> branches[] = {{videoSource_, videoQueue_}, {audioSource_, audioQueue_}};
        for (const auto& [source, queue] : branches) {
            if (!source || !queue) continue;
            ObjectPtr<GstPad> out(gst_element_get_static_pad(queue, "src"));
            if (!failed_ || gst_pad_get_last_flow_return(out.get()) >= GST_FLOW_OK) {
                gst_app_src_end_of_stream(GST_APP_SRC(source));
            } else if (ObjectPtr<GstPad> next{gst_pad_get_peer(out.get())}) {
                gst_pad_send_event(next.get(), gst_event_new_eos());
            }
        }
        ObjectPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
        MessagePtr done(gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(kEndTimeout.count()) * GST_MSECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        finished_ = done && GST_MESSAGE_TYPE(done.get()) == GST_MESSAGE_EOS;
        std::uint64_t unusedWarnings = 0;
        if (done && !finished_) Report(done.get(), endErrors_, unusedWarnings);
        playing_ = false;
    }
    if (ChangeStateWithin(pipeline_.get(), GST_STATE_NULL, kEndTimeout) == StateChange::kTimedOut) {
        abandoned_ = true;
        std::fprintf(stderr, "kestrum gstreamer output '%s': the pipeline did not stop within %lld s; it is left to end on its own\n",
                     name_.c_str(), static_cast<long long>(kEndTimeout.count() / 1000));
    }
}

GstClockTime Pipeline::BaseTime() const { return gst_element_get_base_time(pipeline_.get()); }

BufferPtr Pipeline::AcquireVideoBuffer() {
    GstBuffer* buffer = nullptr;
    GstBufferPoolAcquireParams params{};
    params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
    if (!pool_ || gst_buffer_pool_acquire_buffer(pool_.get(), &buffer, &params) != GST_FLOW_OK || !buffer)
        buffer = gst_buffer_new_allocate(nullptr, video_.frameBytes, nullptr);
    return BufferPtr(buffer);
}

// Once the pipeline has failed nothing takes what is pushed: it would only
// pile up in the appsrcs.
bool Pipeline::PushVideo(BufferPtr buffer) {
    return videoSource_ && !failed_ &&
           gst_app_src_push_buffer(GST_APP_SRC(videoSource_), buffer.release()) == GST_FLOW_OK;
}

bool Pipeline::PushAudio(BufferPtr buffer) {
    return audioSource_ && !failed_ &&
           gst_app_src_push_buffer(GST_APP_SRC(audioSource_), buffer.release()) == GST_FLOW_OK;
}

void Pipeline::Report(GstMessage* message, std::uint64_t& errors, std::uint64_t& warnings) {
    GError* raw = nullptr;
    const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (error)
        gst_message_parse_error(message, &raw, nullptr);
    else
        gst_message_parse_warning(message, &raw, nullptr);
    ErrorPtr owned(raw);
    CharPtr source(gst_object_get_name(GST_MESSAGE_SRC(message)));
    std::fprintf(stderr, "kestrum gstreamer output '%s': %s from %s: %s\n", name_.c_str(), error ? "error" : "warning",
                 source ? source.get() : "?", owned ? owned->message : "");
    ++(error ? errors : warnings);
    // An error stops the streaming of the branch it came from.
    if (error) failed_ = true;
}

void Pipeline::DrainBus(std::uint64_t& errors, std::uint64_t& warnings) {
    if (!pipeline_) return;
    ObjectPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
    while (MessagePtr message{gst_bus_pop_filtered(
               bus.get(), static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_WARNING))})
        Report(message.get(), errors, warnings);
    errors += std::exchange(endErrors_, 0);
}

}  // namespace kestrum::gst_output
