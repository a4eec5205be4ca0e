// The HTML report opened in a real browser: headless Chromium (Debian's
// chromium) prints the page's DOM and takes a screenshot. The plots with
// their ticks and named limits, the tables, every fault and the SDP files
// (as text) must be in the page, and the picture must not be blank.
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

#include "analyze/report/text_report.h"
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
    std::vector<std::string> arguments{browser,
                                       "--headless",
                                       "--disable-gpu",
                                       "--disable-background-networking",
                                       "--disable-component-update",
                                       "--disable-sync",
                                       "--no-first-run",
                                       "--user-data-dir=" + profile};
    if (geteuid() == 0) arguments.push_back("--no-sandbox");  // Chromium's sandbox refuses root
    return arguments;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HtmlReportTest : public AnalyzeFixture {};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(HtmlReportTest, BrowserShowsThePlotsTablesAndEveryFault) {
    const std::string browser = Chromium();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh --test)";
    // Every picture a burst: thousands of faults, and a keep-alive.
    CaptureShape shape;
    shape.height = 720;  // a raster with an ST 2110-21 model, for the VRX and Cinst plots
    shape.pictures = 600;
    shape.fault = Injected::kEveryPictureBursts;
    CaptureFiles files = MakeCapture(shape, Folder(), "report");
    // Markup in an SDP is shown as text.
    std::string sdp = ReadAll(files.sdp[0]);
    sdp.replace(sdp.find("s=Kestrum"), 9, "s=Kestrum <b>bold</b> & co");
    std::ofstream(files.sdp[0], std::ios::binary) << sdp;
    const std::string page = Folder() + "/report.html";
    std::string out;
    ASSERT_EQ(Analyze(files, out, {"--report", page, "--json"}), 1) << out.substr(0, 2000);
    const std::size_t faults = std::stoul(out.substr(out.find("\"faults\":") + 9));
    ASSERT_GT(faults, 1000u);
    const std::string html = ReadAll(page);
    EXPECT_EQ(html.find("<script"), std::string::npos);  // self-contained, nothing to run
    EXPECT_NE(html.find("s=Kestrum &lt;b&gt;bold&lt;/b&gt; &amp; co"), std::string::npos);
    EXPECT_EQ(html.find("<b>bold</b>"), std::string::npos);
    // Every fault kept is in the page, those past the first 20 of a stream
    // in a list that opens.
    EXPECT_EQ(Count(html, "<li>at "), faults);

    // The DOM as the browser built it.
    auto dumpArguments = BrowserArguments(browser, Folder() + "/profile-dom");
    dumpArguments.push_back("--dump-dom");
    dumpArguments.push_back("file://" + page);
    ASSERT_EQ(RunBrowser(dumpArguments, Folder() + "/dom.html"), 0);
    const std::string dom = ReadAll(Folder() + "/dom.html");
    for (const char* id : {"plot-vrx", "plot-cinst", "plot-latency", "plot-interpacket", "plot-first-offset",
                           "plot-faults", "streams", "capture", "verdict"})
        EXPECT_NE(dom.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
    // Axes with ticks, and the limits named on their lines.
    EXPECT_GT(Count(dom, "class=\"tick\""), 30u);
    EXPECT_NE(dom.find(">CMAX 4 (narrow)</text>"), std::string::npos);
    EXPECT_NE(dom.find(">VRX_FULL 8 (narrow)</text>"), std::string::npos);
    EXPECT_NE(dom.find("class=\"spread\""), std::string::npos);  // the latency's least to most
    EXPECT_NE(dom.find("<rect"), std::string::npos);
    EXPECT_NE(dom.find("<circle"), std::string::npos);
    // The stream table's columns, the capture's start, the version, the
    // keep-alives one by one, the collapsed faults, the SDP as text.
    for (const char* column : {"<th>packets</th>", "<th>lost</th>", "<th>pictures</th>", "<th>samples</th>",
                               "<th>keep-alives</th>", "<th>ST 2110-21 type met</th>"})
        EXPECT_NE(dom.find(column), std::string::npos) << column;
    EXPECT_NE(dom.find("<th>capture's start</th><td>2026-12-11 14:39:2"), std::string::npos);
    EXPECT_NE(dom.find(std::string("kestrum-analyze ") + analyze::AnalyzerVersion()), std::string::npos);
    EXPECT_EQ(Count(dom, "<td>40</td><td>1.747</td><td>41.75</td>"), 1u);  // lead, chain, delay
    EXPECT_NE(dom.find("<details class=\"more-faults\">"), std::string::npos);
    EXPECT_NE(dom.find("the receiver reads from each picture's"), std::string::npos);
    EXPECT_NE(dom.find("s=Kestrum &lt;b&gt;bold&lt;/b&gt; &amp; co"), std::string::npos);
    // The verdict stays at the top of the window while the page scrolls.
    EXPECT_NE(html.find(".verdict{position:sticky;top:0"), std::string::npos);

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
