// Configurations that cannot play: Open fails with one line on stderr that
// says why (and gives the caller that reason), in bounded time, and leaves
// nothing running.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(GstBadInputTest, OpenFailsWithOneClearLine) {
    const TempDir scratch;
    const std::string folder = scratch.Path();
    // Opening either for writing would wait for a reader.
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string base = "720p50,size=64x8,channels=2,";
    const std::string file = base + "sink=file,file=" + folder + "/out.mkv";
    // What those who used the former st2110 sink are told.
    const std::string gone = "belonged to the st2110 sink, which this library no longer has; ST 2110 streams come "
                             "from the ST 2110 output library";
    struct Row {
        const char* what;
        std::string configuration;
        std::string says;
    };
    const Row rows[] = {
        {"an unknown sink", base + "sink=hologram", "an unknown sink 'hologram'"},
        {"a former st2110 entry", base + "sink=st2110,address=127.0.0.1,video-port=5004,sdp=" + folder,
         "'sink=st2110' " + gone},
        {"an item of the former st2110 sink with another sink", file + ",mtu=1500", "'mtu' " + gone},
        {"a lead out of range", file + ",lead=0", "a bad value in 'lead=0'"},
        {"a plugin that is not installed", base + "sink=preview,video-sink=nosuchvideosink",
         "the GStreamer element 'nosuchvideosink' is not installed"},
        {"a pipeline tail that does not parse",
         base + "sink=pipeline,video-tail-file=" + WriteFile(folder, "bad.tail", "fakesink ! ! ( ("),
         "does not parse"},
        {"a pipeline tail file that is missing", base + "sink=pipeline,video-tail-file=" + folder + "/none.tail",
         "pipeline tail file"},
        {"a file sink without a file", base + "sink=file", "the file sink needs 'file=PATH'"},
        {"a file sink into a FIFO", base + "sink=file,file=" + fifo, "is a FIFO, not a regular file"},
        {"a file sink into a device", base + "sink=file,file=/dev/null", "is a character device, not a regular file"},
        {"a file sink into a folder that does not exist", base + "sink=file,file=" + folder + "/none/out.mkv",
         "does not exist"},
        {"a pipeline tail writing into a FIFO",
         base + "sink=pipeline,video-tail-file=" +
             WriteFile(folder, "fifo.tail", "videoconvert ! filesink location=" + fifo),
         "the pipeline tail cannot write: '" + fifo + "' is a FIFO"},
        {"a PTP domain with no grandmaster", "@clock=ptp;@ptp-timeout=1;" + file, "PTP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CaptureStderr();
        SetErrorInfo(0, nullptr);
        const auto start = std::chrono::steady_clock::now();
        OpenedGst opened = OpenWith(row.configuration);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string said = GetCapturedStderr();
        // The caller gets the same reason as its thread's error object (the
        // dialog's status line shows it).
        const std::u16string reason = TakeErrorDescription();
        EXPECT_NE(said.find(std::string(reason.begin(), reason.end()) + "\n"), std::string::npos) << said;
        EXPECT_NE(reason.size(), 0u);
        EXPECT_EQ(opened.openResult, E_FAIL);
        EXPECT_FALSE(opened.video);
        EXPECT_NE(said.find("kestrum gstreamer output 0: cannot open: "), std::string::npos) << said;
        EXPECT_NE(said.find(row.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line: " << said;
        EXPECT_LT(took, std::chrono::seconds(20 * KESTRUM_TEST_SLOWDOWN)) << "never a hang";
    }
    SetConfigurationText(std::nullopt);
}

}  // namespace
}  // namespace kestrum::gst_output::test
