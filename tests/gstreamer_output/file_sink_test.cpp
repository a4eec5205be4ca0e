// The file sink: a Matroska file that ffmpeg reads back as raw UYVY pictures
// carrying the sent wipe and 16-bit PCM, finished when the output is released.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

std::string Md5(const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_compute_checksum_for_data(G_CHECKSUM_MD5, bytes.data(), bytes.size());
    std::string md5(text);
    g_free(text);
    return md5;
}

TEST(GstFileSinkTest, TheFileHoldsTheWipeAndTheSound) {
    const TempDir scratch;
    const std::string folder = scratch.Path();
    const std::string file = folder + "/wipe.mkv";
    OpenedGst opened = OpenWith("720p50,size=64x8,channels=2,sink=file,file=" + file + ":File");
    ASSERT_EQ(opened.openResult, S_OK);
    {
        Feeder feeder(opened.video.Get(), 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    opened.vbi = {};
    opened.video = {};  // finishes the file
    SetConfigurationText(std::nullopt);

    const std::string streams = folder + "/streams.txt";
    const std::string probe = "timeout -k 2 30 ffprobe -v error -show_entries stream=codec_type,codec_name,pix_fmt "
                              "-of csv=p=0 " + file + " > " + streams + " 2>&1";
    ASSERT_EQ(std::system(probe.c_str()), 0);
    std::stringstream found;
    found << std::ifstream(streams).rdbuf();
    EXPECT_NE(found.str().find("rawvideo,video,uyvy422"), std::string::npos) << found.str();
    EXPECT_NE(found.str().find("pcm_s16le,audio"), std::string::npos) << found.str();

    const std::string md5s = folder + "/frames.md5";
    const std::string decode = "timeout -k 2 30 ffmpeg -nostdin -v error -i " + file + " -map 0:v -f framemd5 " + md5s;
    ASSERT_EQ(std::system(decode.c_str()), 0);
    std::map<std::string, std::int32_t> digests;
    for (std::int32_t position = 0; position <= 64; ++position) digests[Md5(WipeUyvy(64, 8, position))] = position;
    std::vector<std::int32_t> positions;
    std::ifstream lines(md5s);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto at = digests.find(line.substr(line.find_last_of(", ") + 1));
        positions.push_back(at == digests.end() ? -1 : at->second);
    }
    ASSERT_GE(positions.size(), 40u);
    // Black (the start-up gap) first, then the wipe moving one pixel a frame.
    std::size_t at = 0;
    while (at < positions.size() && positions[at] == 64) ++at;
    ASSERT_LT(at + 30, positions.size());
    for (std::size_t i = at + 1; i < positions.size(); ++i)
        EXPECT_EQ(positions[i], (positions[i - 1] + 1) % 64) << "frame " << i;
}

}  // namespace
}  // namespace kestrum::gst_output::test
