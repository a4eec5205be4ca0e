// A helper program the end-to-end tests run beside themselves (ffmpeg, Xvfb,
// a sound server). Owned by its process id: the destructor kills that one
// process and reaps it, so a failing test leaves nothing running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrum::test_gst {

struct ChildOptions {
    std::string stdoutPath;  // empty: /dev/null
    std::string stderrPath;  // empty: /dev/null
    // NAME=value pairs added to (or replacing in) the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // A descriptor of the test's to hand to the child as this number (-1: none).
    int passFd = -1;
    int passAs = 3;
};

class ChildProcess {
public:
    // Starts argv[0] found on PATH; null when it cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the process to end on its own. True with its exit status
    // (128 + signal when killed) when it ended within `timeout`.
    bool WaitExit(std::chrono::milliseconds timeout, int& status);
    // True while the process has not ended.
    bool Running();
    // Sends SIGTERM, waits up to `grace`, then SIGKILL; always reaps.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    bool Reap(bool block, int& status);

    pid_t pid_;
    bool reaped_ = false;
    int status_ = 0;
};

// A fresh private directory under $TMPDIR (or /tmp), removed with its contents
// by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool Valid() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

}  // namespace kestrum::test_gst
