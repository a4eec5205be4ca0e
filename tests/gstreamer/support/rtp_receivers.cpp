#include "gstreamer/support/rtp_receivers.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace kestrum::test_gst {

void EnsureGstInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::unique_ptr<AppSinkPipeline> AppSinkPipeline::Start(const std::string& description, std::string& error) {
    EnsureGstInitialised();
    // Owned from the first moment, so each early return below releases the pipeline through the
    // destructor.
    std::unique_ptr<AppSinkPipeline> self(new AppSinkPipeline());
    GError* parseError = nullptr;
    self->pipeline_ = gst_parse_launch(description.c_str(), &parseError);
    if (parseError != nullptr) {
        error = parseError->message;
        g_error_free(parseError);
        return nullptr;  // the destructor releases a partly built pipeline
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(self->pipeline_), "sink");
    if (sink == nullptr) {
        error = "the pipeline has no element named sink";
        return nullptr;
    }
    GstAppSinkCallbacks callbacks{};
    // A lambda without captures converts to the C function pointer needed here; the object comes
    // in through `user`.
    callbacks.new_sample = [](GstAppSink* appSink, gpointer user) -> GstFlowReturn {
        return static_cast<GstFlowReturn>(OnNewSample(GST_ELEMENT(appSink), user));
    };
    // Set before the pipeline plays, so the first sample isn't missed. GStreamer keeps the bare
    // pointer, so the object must stay at this address until the pipeline has stopped.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, self.get(), nullptr);
    // Gives back the reference gst_bin_get_by_name returned; the pipeline still holds its own.
    gst_object_unref(sink);

    if (gst_element_set_state(self->pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The reason for the failure is posted on the bus, so it is fetched before the message is
        // put together.
        self->CollectBusMessages();
        error = "the pipeline did not start: " + self->error_;
        return nullptr;
    }
    // Live sources skip preroll; waiting here means the socket is bound
    // before the test starts sending.
    gst_element_get_state(self->pipeline_, nullptr, nullptr, 5 * GST_SECOND);
    return self;
}

AppSinkPipeline::~AppSinkPipeline() {
    if (pipeline_ == nullptr) return;
    // Going to NULL stops the streaming threads, so no callback can touch the mutex or the buffers
    // while they are being destroyed.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

int AppSinkPipeline::OnNewSample(GstElement* sink, void* user) {
    auto* self = static_cast<AppSinkPipeline*>(user);
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    // Null means the stream has ended or the sink is stopping.
    if (sample == nullptr) return GST_FLOW_EOS;
    ReceivedBuffer received;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The bytes are copied because the mapped memory may not be used after the unmap and
            // the release of the sample below.
            received.bytes.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        if (GST_BUFFER_PTS_IS_VALID(buffer)) received.ptsNs = static_cast<int64_t>(GST_BUFFER_PTS(buffer));
    }
    gst_sample_unref(sample);
    {
        std::lock_guard lock(self->mutex_);
        self->buffers_.push_back(std::move(received));
    }
    self->arrived_.notify_all();
    return GST_FLOW_OK;
}

// Empties the bus and keeps the first error only, as later ones are often consequences of it.
// Messages of other types are discarded on the way.
void AppSinkPipeline::CollectBusMessages() const {
    if (pipeline_ == nullptr) return;
    GstBus* bus = gst_element_get_bus(pipeline_);
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* messageError = nullptr;
        gst_message_parse_error(message, &messageError, nullptr);
        std::lock_guard lock(mutex_);
        if (error_.empty() && messageError != nullptr) error_ = messageError->message;
        if (messageError != nullptr) g_error_free(messageError);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

// Reads the port back from the running element, so a pipeline started with port 0 reports the one
// the system assigned. Returns 0 when no element is named src.
uint16_t AppSinkPipeline::SourcePort() const {
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    if (src == nullptr) return 0;
    gint port = 0;
    g_object_get(src, "port", &port, nullptr);
    gst_object_unref(src);
    return static_cast<uint16_t>(port);
}

bool AppSinkPipeline::WaitForBuffers(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // `count` is the total since the start, not the number of new buffers, so buffers that came
    // before the call count too.
    return arrived_.wait_for(lock, timeout, [&] { return buffers_.size() >= count; });
}

// Returns a copy, so callers can go through it without the lock while more buffers arrive.
std::vector<ReceivedBuffer> AppSinkPipeline::Buffers() const {
    std::lock_guard lock(mutex_);
    return buffers_;
}

std::string AppSinkPipeline::Error() const {
    // Comes before the lock, since CollectBusMessages takes mutex_ itself.
    CollectBusMessages();
    std::lock_guard lock(mutex_);
    return error_;
}

namespace {

std::string UdpSource(uint16_t port) {
    return "udpsrc name=src address=127.0.0.1 port=" + std::to_string(port);
}

// sync=false hands buffers over on arrival and not at their timestamps. No limit and no dropping
// mean a slow test still finds each buffer that reached the sink.
constexpr const char* kSink = "appsink name=sink sync=false async=false max-buffers=0 drop=false";

}  // namespace

std::unique_ptr<VideoReceiver> VideoReceiver::Start(const VideoStreamParams& p, std::string& error) {
    // Depth and sizes are marked (string) because RTP caps carry these parameters as text; a bare
    // number would be parsed as an integer and not match the depayloader.
    std::string caps = "application/x-rtp,media=video,clock-rate=90000,encoding-name=RAW,payload=" +
                       std::to_string(p.payloadType) + ",sampling=YCbCr-4:2:2,depth=(string)" +
                       std::to_string(p.depth) + ",width=(string)" + std::to_string(p.width) +
                       ",height=(string)" + std::to_string(p.height) + ",colorimetry=(string)BT709";
    if (p.interlaced) caps += ",interlace=(string)true";
    auto pipeline = AppSinkPipeline::Start(
        UdpSource(p.port) + " caps=\"" + caps + "\" ! rtpvrawdepay ! " + kSink, error);
    if (!pipeline) return nullptr;
    std::unique_ptr<VideoReceiver> self(new VideoReceiver());
    self->pipeline_ = std::move(pipeline);
    return self;
}

std::unique_ptr<AudioReceiver> AudioReceiver::Start(const AudioStreamParams& p, std::string& error) {
    const std::string caps = "application/x-rtp,media=audio,clock-rate=48000,encoding-name=L24,payload=" +
                             std::to_string(p.payloadType) + ",channels=" + std::to_string(p.channels);
    auto pipeline = AppSinkPipeline::Start(
        UdpSource(p.port) + " caps=\"" + caps + "\" ! rtpL24depay ! " + kSink, error);
    if (!pipeline) return nullptr;
    std::unique_ptr<AudioReceiver> self(new AudioReceiver());
    self->pipeline_ = std::move(pipeline);
    // SampleFrames divides by this, so 0 channels is stored as 1.
    self->channels_ = p.channels == 0 ? 1 : p.channels;
    return self;
}

size_t AudioReceiver::SampleFrames() const {
    size_t bytes = 0;
    for (const ReceivedBuffer& buffer : pipeline_->Buffers()) bytes += buffer.bytes.size();
    // Three bytes a sample: 288 bytes in two channels are 96 samples, or 48 frames. A frame not
    // yet complete is rounded away.
    return bytes / 3 / channels_;
}

bool AudioReceiver::WaitForSampleFrames(size_t frames, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (SampleFrames() >= frames) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Waking up says only that another buffer came, not that it held enough frames, so the
        // loop counts again. The wait gets just the time left.
        pipeline_->WaitForBuffers(pipeline_->Buffers().size() + 1,
                                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    }
}

std::vector<int32_t> AudioReceiver::Samples() const {
    std::vector<int32_t> samples;
    for (const ReceivedBuffer& buffer : pipeline_->Buffers()) {
        // Big-endian 24-bit words, as they travel; whole samples only.
        for (size_t i = 0; i + 3 <= buffer.bytes.size(); i += 3) {
            const uint32_t raw = (static_cast<uint32_t>(buffer.bytes[i]) << 16) |
                                 (static_cast<uint32_t>(buffer.bytes[i + 1]) << 8) | buffer.bytes[i + 2];
            // Moves the 24-bit sign into bit 31 and shifts back to extend it: FF FF FE becomes
            // 0xFFFFFE00, then -2.
            samples.push_back(static_cast<int32_t>(raw << 8) >> 8);
        }
    }
    return samples;
}

std::unique_ptr<AncReceiver> AncReceiver::Start(uint16_t port, std::string& error) {
    // No depayloader here: the tests get whole RTP packets, header included, which
    // ParseAncRtpPacket expects.
    auto pipeline = AppSinkPipeline::Start(UdpSource(port) + " ! " + kSink, error);
    if (!pipeline) return nullptr;
    std::unique_ptr<AncReceiver> self(new AncReceiver());
    self->pipeline_ = std::move(pipeline);
    return self;
}

std::vector<ReceivedAncPacket> AncReceiver::Packets() const {
    std::vector<ReceivedAncPacket> packets;
    for (ReceivedBuffer& buffer : pipeline_->Buffers()) {
        ReceivedAncPacket packet;
        // Parsing comes before the move below, which takes the bytes out of `buffer`. A packet is
        // listed whatever the parser returns, so tests can look at bad ones too.
        packet.parsed = gst_rtp::ParseAncRtpPacket(buffer.bytes, packet.content);
        packet.bytes = std::move(buffer.bytes);
        packets.push_back(std::move(packet));
    }
    return packets;
}

}  // namespace kestrum::test_gst
