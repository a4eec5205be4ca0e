/*
 * Runs ffmpeg as a receiver on a session description and collects the md5 it prints for each
 * decoded frame. The constructor writes the description and starts the process; Finish waits for
 * it, then parses its output file and returns its log. Md5Hex gives the matching hash for bytes
 * the test holds itself.
 */
#include "gstreamer/support/ffmpeg_framemd5.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <sstream>

#include "gstreamer/support/child_process.h"

namespace kestrum::test_gst {

struct FrameMd5Job::State {
    // Members are destroyed in reverse order, so ffmpeg is stopped before the directory with its
    // files is removed. Keep `dir` first.
    TempDir dir;
    std::unique_ptr<ChildProcess> ffmpeg;
};

FrameMd5Job::FrameMd5Job(const std::string& sdpText, int frames) : state_(new State()) {
    // Leaving early keeps `ffmpeg` null, which is what Valid() and Finish test.
    if (!state_->dir.Valid() || !WriteTextFile(state_->dir.File("stream.sdp"), sdpText)) return;
    ChildOptions options;
    options.stdoutPath = state_->dir.File("frames.md5");
    options.stderrPath = state_->dir.File("ffmpeg.log");
    state_->ffmpeg = ChildProcess::Start(
        {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "info", "-protocol_whitelist", "file,udp,rtp",
         "-i", state_->dir.File("stream.sdp"), "-frames:v", std::to_string(frames), "-f", "framemd5", "-"},
        options);
}

FrameMd5Job::~FrameMd5Job() = default;

bool FrameMd5Job::Valid() const { return state_->ffmpeg != nullptr; }

FrameMd5Result FrameMd5Job::Finish(std::chrono::milliseconds timeout) {
    FrameMd5Result result;
    if (!state_->ffmpeg) {
        result.log = "ffmpeg did not start";
        return result;
    }
    int status = -1;
    if (state_->ffmpeg->WaitExit(timeout, status)) {
        result.status = status;
    } else {
        result.timedOut = true;
        // ffmpeg has to be gone before its files are read below. The status stays -1, but the
        // frames written so far are still returned.
        state_->ffmpeg->Stop();
    }
    result.md5 = ParseFrameMd5(ReadTextFile(state_->dir.File("frames.md5")));
    result.log = ReadTextFile(state_->dir.File("ffmpeg.log"));
    return result;
}

std::vector<std::string> ParseFrameMd5(const std::string& text) {
    std::vector<std::string> md5;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The hash is the last column, so whatever the number of columns before it, the text after
        // the final comma is taken.
        const size_t comma = line.rfind(',');
        if (comma == std::string::npos) continue;
        size_t start = comma + 1;
        while (start < line.size() && line[start] == ' ') ++start;
        std::string hash = line.substr(start);
        while (!hash.empty() && (hash.back() == '\r' || hash.back() == ' ')) hash.pop_back();
        // An md5 is 32 hex digits; a line cut short when ffmpeg was killed fails this test and is
        // left out.
        if (hash.size() == 32) md5.push_back(hash);
    }
    return md5;
}

std::string Md5Hex(const std::vector<uint8_t>& bytes) {
    gchar* text = g_compute_checksum_for_data(G_CHECKSUM_MD5, bytes.data(), bytes.size());
    std::string hex = text != nullptr ? text : "";
    g_free(text);
    return hex;
}

uint16_t FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system choose a free one, which getsockname then reports.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace kestrum::test_gst
