// The GStreamer output's Matroska file as input, written here as its file
// sink writes it (through GStreamer's muxer): clean, with one fault each,
// and damaged.
#include <gst/gst.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "analyze_fixture.h"
#include "matroska_maker.h"

namespace kestrum::analyze_test {
namespace {

class MatroskaInputTest : public AnalyzeFixture {
protected:
    std::string Make(const MatroskaShape& shape, const std::string& name) {
        const std::string path = Folder() + "/" + name + ".mkv";
        std::string why;
        EXPECT_EQ(MakeMatroska(shape, path, why), 0) << why;
        return path;
    }
};

TEST_F(MatroskaInputTest, CleanFilePassesAndEachFaultIsNamed) {
    struct Case {
        MatroskaFault fault;
        const char* name;  // null: clean
        std::int32_t rateNumerator;
    };
    // At 30000/1001 the tone's phase at a frame's start changes from frame
    // to frame, and the output's silent start-up frames follow a cadence of
    // their own.
    const Case cases[] = {
        {MatroskaFault::kNone, nullptr, 50},
        {MatroskaFault::kNone, nullptr, 30000},
        {MatroskaFault::kRepeatedPicture, "repeated-picture", 50},
        {MatroskaFault::kDroppedPicture, "skipped-picture", 50},
        {MatroskaFault::kMissingFrame, "skipped-picture", 50},
        {MatroskaFault::kAudioGap, "audio-gap", 50},
        {MatroskaFault::kAudioLate, "av-misaligned", 50},
        {MatroskaFault::kAudioLate, "av-misaligned", 30000},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.name ? c.name : "clean") + "-" +
                                  std::to_string(static_cast<int>(c.fault)) + "-" + std::to_string(c.rateNumerator);
        SCOPED_TRACE(label);
        MatroskaShape shape;
        shape.fault = c.fault;
        shape.rateNumerator = c.rateNumerator;
        shape.rateDenominator = c.rateNumerator == 50 ? 1 : 1001;
        const std::string path = Make(shape, label);
        std::string out;
        const int status = AnalyzeArguments({path, "--json"}, out);
        if (c.name == nullptr) {
            EXPECT_EQ(status, 0) << out;
            // Every picture is counted, the start-up and end gaps too.
            EXPECT_NE(out.find("\"pictures\":125"), std::string::npos) << out;
            // Every frame's audio judged; at 1001 rates the start-up gap's
            // cadence may put it a sample early, within what is aligned.
            EXPECT_NE(out.find(c.rateNumerator == 50 ? "\"avLagSamples\":{\"count\":120,\"min\":0,\"mean\":0,\"max\":0"
                                                     : "\"avLagSamples\":{\"count\":120,"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_EQ(status, 1) << out;
            EXPECT_NE(out.find(std::string("\"kind\":\"") + c.name + "\""), std::string::npos) << out;
        }
        if (c.fault == MatroskaFault::kMissingFrame) {
            EXPECT_NE(out.find("is black: a frame missing at the output"), std::string::npos) << out;
        }
    }
}

TEST_F(MatroskaInputTest, FileWithoutSoundIsJudgedByItsPictures) {
    MatroskaShape shape;
    shape.audio = false;
    std::string out;
    EXPECT_EQ(AnalyzeArguments({Make(shape, "silent-track-less")}, out), 0) << out;
    EXPECT_NE(out.find("pictures: 125"), std::string::npos) << out;
    EXPECT_EQ(out.find("audio"), std::string::npos) << out;
}

TEST_F(MatroskaInputTest, DamagedOrForeignFilesAreUnusable) {
    MatroskaShape shape;
    shape.frames = 20;
    std::string good;
    {
        std::ifstream in(Make(shape, "good"), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 200u);
    std::string headerless = good;
    std::fill(headerless.begin(), headerless.begin() + 64, '\0');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "this is not a Matroska file\n"},
        {"empty", ""},
        {"headerless", headerless},
        {"pcap-named-mkv", std::string("\xD4\xC3\xB2\xA1\x02\x00\x04\x00", 8) + std::string(100, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Folder() + "/" + c.name + ".mkv";
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string out;
        EXPECT_EQ(AnalyzeArguments({path}, out), 2) << out;
        EXPECT_EQ(out.rfind("kestrum-analyze: unusable input: " + path, 0), 0u) << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    }
    std::string out;
    EXPECT_EQ(AnalyzeArguments({Folder() + "/absent.mkv"}, out), 2) << out;
    EXPECT_EQ(AnalyzeArguments({Folder() + "/good.mkv", "x.sdp"}, out), 2) << out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MatroskaInputTest, UnfinishedOrCutFileIsJudgedAsFarAsItGoesAndNamedIncomplete) {
    MatroskaShape shape;
    shape.frames = 60;
    const std::string good = ReadAll(Make(shape, "finished"));
    // The segment's size as the muxer leaves it when the pipeline stops on
    // an error (never written: all ones), and the file ends mid-cluster.
    const std::size_t segment = good.find("\x18\x53\x80\x67");
    ASSERT_NE(segment, std::string::npos);
    ASSERT_EQ(static_cast<unsigned char>(good[segment + 4]), 0x01u);  // an 8-byte size
    std::string unfinished = good.substr(0, good.size() * 2 / 3);
    unfinished.replace(segment + 5, 7, std::string(7, '\xFF'));
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"unfinished", unfinished, "the file was not finished"},
        {"cut", good.substr(0, good.size() * 2 / 3), "the file is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Folder() + "/" + c.name + ".mkv";
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string out;
        EXPECT_EQ(AnalyzeArguments({path}, out), 1) << out;
        EXPECT_NE(out.find(std::string("file-incomplete: ") + c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("pictures: 0 "), std::string::npos) << out;
    }
}

// A compressed video track beside raw sound (VP8 here; H.264 takes the same
// path) is refused, whichever moment the demuxer reports it, never dropped
// for the sound alone to be judged.
TEST_F(MatroskaInputTest, CompressedVideoTrackIsRefusedEveryTime) {
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    GstElementFactory* encoder = gst_element_factory_find("vp8enc");
    if (encoder == nullptr) GTEST_SKIP() << "no vp8enc (gstreamer1.0-plugins-good)";
    gst_object_unref(encoder);
    const std::string path = Folder() + "/vp8.mkv";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        ("matroskamux name=m ! filesink location=" + path +
         " videotestsrc num-buffers=25 ! video/x-raw,width=64,height=16,framerate=25/1 ! vp8enc ! m. "
         "audiotestsrc num-buffers=10 freq=400 ! audio/x-raw,format=S16LE,channels=2,rate=48000 ! m.")
            .c_str(),
        &error);
    ASSERT_NE(pipeline, nullptr) << (error != nullptr ? error->message : "");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ASSERT_TRUE(ended);
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        std::string out;
        EXPECT_EQ(AnalyzeArguments({path}, out), 2) << out;
        EXPECT_NE(out.find("the video track is video/x-vp8, not raw"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace kestrum::analyze_test
