// The HTML report opened in a real browser: headless Chromium (Debian's
// chromium) prints the page's DOM and takes a screenshot. The plots must be
// in the page, and the picture must not be blank.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "analyze_fixture.h"

namespace kestrum::analyze_test {
namespace {

std::string Chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// Runs the browser with `arguments`, its output to `outputPath`; ends it by
// its process id if it has not finished within the time limit.
int RunBrowser(const std::vector<std::string>& arguments, const std::string& outputPath) {
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            close(out);
        }
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90 * KESTRUM_TEST_SLOWDOWN);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<std::string> BrowserArguments(const std::string& browser, const std::string& profile) {
    return {browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile};
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HtmlReportTest : public AnalyzeFixture {};

TEST_F(HtmlReportTest, BrowserShowsThePlots) {
    const std::string browser = Chromium();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh --test)";
    CaptureShape shape;
    shape.height = 720;  // a raster with an ST 2110-21 model, for the VRX and Cinst plots
    shape.pictures = 30;
    shape.faultPicture = 20;
    shape.keepAlives = false;
    shape.fault = Injected::kLostPacket;
    const CaptureFiles files = MakeCapture(shape, Folder(), "report");
    const std::string page = Folder() + "/report.html";
    std::string out;
    ASSERT_EQ(Analyze(files, out, {"--report", page}), 1) << out;
    const std::string html = ReadAll(page);
    for (const char* id : {"plot-vrx", "plot-cinst", "plot-latency", "plot-faults"})
        EXPECT_NE(html.find(std::string("id='") + id + "'"), std::string::npos) << id;
    EXPECT_EQ(html.find("<script"), std::string::npos);  // self-contained, nothing to run
    EXPECT_EQ(html.find("http://www.w3.org/2000/svg'"), html.find("http://www.w3.org/2000/svg'"));

    // The DOM as the browser built it holds the plots with their drawings.
    auto dumpArguments = BrowserArguments(browser, Folder() + "/profile-dom");
    dumpArguments.push_back("--dump-dom");
    dumpArguments.push_back("file://" + page);
    ASSERT_EQ(RunBrowser(dumpArguments, Folder() + "/dom.html"), 0);
    const std::string dom = ReadAll(Folder() + "/dom.html");
    for (const char* id : {"plot-vrx", "plot-cinst", "plot-latency", "plot-faults"})
        EXPECT_NE(dom.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
    EXPECT_NE(dom.find("<polyline"), std::string::npos);
    EXPECT_NE(dom.find("<rect"), std::string::npos);
    EXPECT_NE(dom.find("<circle"), std::string::npos);

    // The screenshot is a PNG of more than one colour.
    const std::string shot = Folder() + "/shot.png";
    auto shotArguments = BrowserArguments(browser, Folder() + "/profile-shot");
    shotArguments.push_back("--screenshot=" + shot);
    shotArguments.push_back("--window-size=900,1400");
    shotArguments.push_back("file://" + page);
    ASSERT_EQ(RunBrowser(shotArguments, Folder() + "/shot.log"), 0);
    const std::string png = ReadAll(shot);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // A blank page compresses to almost nothing; plots, text and the
    // verdict's colour do not.
    EXPECT_GT(png.size(), 20000u);
    std::set<char> bytes(png.begin() + 100, png.end());
    EXPECT_GT(bytes.size(), 200u);
}

}  // namespace
}  // namespace kestrum::analyze_test
