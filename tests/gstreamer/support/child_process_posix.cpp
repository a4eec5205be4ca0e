/*
 * Starts helper processes with posix_spawnp, follows them with waitpid, and provides the temporary
 * directories and whole-file reads and writes that go with them. Start builds the descriptors,
 * environment and process group, then hands the pid to a ChildProcess. WaitExit, Running and Stop
 * all go through Reap, which remembers the exit status, because a process can be waited for only
 * once.
 */
#include "gstreamer/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kestrum::test_gst {
namespace {

// Inherited entries whose name appears in `extra` are dropped before the new ones are appended, so
// the child doesn't see two values for one name.
std::vector<std::string> MergedEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : extra) replaced = replaced || key == name;
        if (!replaced) merged.push_back(text);
    }
    for (const auto& [key, value] : extra) merged.push_back(key + "=" + value);
    return merged;
}

// The result points into `strings` and ends with the null that exec-style calls require. The
// strings must stay alive and unchanged until the spawn is done.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    // Same convention as a shell: a process ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
    const std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so this comes after the three standard streams are
    // opened.
    if (options.passFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.passFd, options.passAs);

    // The child gets its own process group, so a terminal's Ctrl+C reaches
    // the test, whose destructors then stop the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(options.environment);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(env);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, args[0].c_str(), &actions, &attributes, argPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, and `pid` has a meaning only when that is 0.
    if (result != 0) return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess() { Stop(std::chrono::milliseconds(1000)); }

// Returns true once the process has ended, with its status, and false only when a non-blocking
// check finds it still running.
bool ChildProcess::Reap(bool block, int& status) {
    if (reaped_) {
        status = status_;
        return true;
    }
    int waitStatus = 0;
    const pid_t result = waitpid(pid_, &waitStatus, block ? 0 : WNOHANG);
    if (result == pid_) {
        reaped_ = true;
        status_ = StatusOf(waitStatus);
        status = status_;
        return true;
    }
    if (result < 0) {  // not our child any more: nothing left to wait for
        reaped_ = true;
        status_ = -1;
        status = -1;
        return true;
    }
    return false;
}

bool ChildProcess::WaitExit(std::chrono::milliseconds timeout, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reap runs before the deadline is looked at, so a timeout of zero still makes one check.
    while (!Reap(false, status)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool ChildProcess::Running() {
    int status = 0;
    return !Reap(false, status);
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
    int status = 0;
    // A process already reaped must not be signalled, as its pid may belong to another by now.
    if (Reap(false, status)) return;
    kill(pid_, SIGTERM);
    if (WaitExit(grace, status)) return;
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so a blocking wait is acceptable here.
    Reap(true, status);
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrum-gst-XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable string. On failure path_ stays empty,
    // Valid() is false and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    // With an error_code, remove_all reports a failed removal there and not by an exception, which
    // must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace kestrum::test_gst
