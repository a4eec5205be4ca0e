// SIGTERM ends a program that uses the output within a few seconds, whatever
// the output is doing when it comes: a sink whose start blocks (a TCP
// connection that is never answered) or a tail that would write into a FIFO.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <thread>

#include "gst_test_support.h"

namespace kestrum::gst_output::test {
namespace {

using namespace std::chrono_literals;

// A TCP port on 127.0.0.1 whose listener takes no more connections: its
// queue holds one that is never accepted, so the next connect waits (the
// kernel drops its SYNs) for as long as the connecting side lets it.
class DeafTcpPort {
public:
    DeafTcpPort() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = socket(AF_INET, SOCK_STREAM, 0);
            fcntl(filler, F_SETFL, O_NONBLOCK);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        std::this_thread::sleep_for(100ms);  // the handshakes of the fillers
    }
    ~DeafTcpPort() {
        for (int filler : fillers_)
            if (filler >= 0) close(filler);
        if (listener_ >= 0) close(listener_);
    }
    DeafTcpPort(const DeafTcpPort&) = delete;
    DeafTcpPort& operator=(const DeafTcpPort&) = delete;
    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    std::uint16_t port_ = 0;
};

bool WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (test_gst::ReadTextFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(GstSigtermTest, SigtermEndsTheProgramWithinSecondsWhateverTheOutputDoes) {
    const TempDir scratch;
    ASSERT_TRUE(scratch.Valid());
    const DeafTcpPort deaf;
    ASSERT_NE(deaf.Port(), 0);
    const std::string fifo = scratch.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string tail;
    };
    const Case cases[] = {
        {"a sink whose start blocks", "tcpclientsink host=127.0.0.1 port=" + std::to_string(deaf.Port())},
        {"a tail writing into a FIFO without a reader", "videoconvert ! filesink location=" + fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tail = scratch.File("video.tail");
        ASSERT_TRUE(test_gst::WriteTextFile(tail, c.tail));
        test_gst::ChildOptions options;
        options.stdoutPath = scratch.File("driver.out");
        options.stderrPath = scratch.File("driver.err");
        options.environment = {{"KESTRUM_COM_REGISTRY", KESTRUM_GST_REGISTRY_DIR},
                               {"KESTRUM_GST_OUTPUTS", "@quiet;625i50,channels=2,sink=pipeline,video-tail-file=" + tail}};
        auto driver = test_gst::ChildProcess::Start({KESTRUM_SIGTERM_DRIVER}, options);
        ASSERT_TRUE(driver);
        ASSERT_TRUE(WaitForText(options.stdoutPath, "opening", 20s * KESTRUM_TEST_SLOWDOWN));
        std::this_thread::sleep_for(1s);  // inside Open by now
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(driver->Pid(), SIGTERM), 0);
        int status = -1;
        // The output's deadlines are 5 s to start and 3 s to stop; a busy
        // machine gets twice that on top.
        const bool ended = driver->WaitExit(20s * KESTRUM_TEST_SLOWDOWN, status);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        EXPECT_TRUE(ended) << "still running " << took.count() << " ms after SIGTERM; it said: "
                           << test_gst::ReadTextFile(options.stdoutPath) << test_gst::ReadTextFile(options.stderrPath);
        EXPECT_EQ(status, 0);
        EXPECT_NE(test_gst::ReadTextFile(options.stdoutPath).find("released"), std::string::npos);
        EXPECT_NE(test_gst::ReadTextFile(options.stderrPath).find("cannot open"), std::string::npos)
            << "the output said why it did not open";
    }
}

}  // namespace
}  // namespace kestrum::gst_output::test
