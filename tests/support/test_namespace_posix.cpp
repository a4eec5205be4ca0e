#include "support/test_namespace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace kestrum::test {
namespace {

// Runs a command through the shell; its exit status, and what it printed in `said`.
int ShellSaying(const std::string& command, std::string& said) {
    said.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char text[256];
    while (std::fgets(text, sizeof text, pipe)) said += text;
    const int status = pclose(pipe);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return status;
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

bool LinkExists(const std::string& name) { return Exists("/sys/class/net/" + name); }

}  // namespace

int QuietShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Names other than those the tests used to derive from the process id
// (kstm-*, kst-*), so a tree with the old tests running beside this one
// cannot remove what this one made.
std::string TestNamespace::NameOf(int number) { return "kns-" + std::to_string(number); }
std::string TestNamespace::OutsideOf(int number) { return "kns" + std::to_string(number) + "a"; }
std::string TestNamespace::InsideOf(int number) { return "kns" + std::to_string(number) + "b"; }

TestNamespace::TestNamespace(std::optional<int> first) {
    int number = first ? *first : static_cast<int>(std::random_device{}() % kNumbers);
    for (int attempt = 0; attempt < kTries; ++attempt, number = (number + 1) % kNumbers) {
        const Claim claim = TryNumber(number);
        if (claim == Claim::kMade) return;
        if (claim == Claim::kFailed) break;
    }
    if (error_.empty()) error_ = std::to_string(kTries) + " test namespace numbers in a row were taken";
    number_ = -1;
}

TestNamespace::~TestNamespace() { Remove(); }

TestNamespace::Claim TestNamespace::TryNumber(int number) {
    number_ = number;
    name_ = NameOf(number);
    outside_ = OutsideOf(number);
    inside_ = InsideOf(number);
    std::string said;
    if (ShellSaying("ip netns add " + name_, said) != 0) {
        // `ip netns add` creates its file exclusively: the file being there
        // says someone else holds the name; otherwise we may not make one.
        if (Exists("/run/netns/" + name_)) return Claim::kTaken;
        permitted_ = false;
        error_ = "ip netns add " + name_ + ": " + said;
        return Claim::kFailed;
    }
    haveNamespace_ = true;
    if (ShellSaying("ip link add " + outside_ + " type veth peer name " + inside_, said) != 0) {
        const bool leftOver = LinkExists(outside_) || LinkExists(inside_);
        if (!leftOver) error_ = "ip link add " + outside_ + ": " + said;
        Remove();
        return leftOver ? Claim::kTaken : Claim::kFailed;
    }
    haveLink_ = true;
    const std::string steps[] = {
        "ip link set " + inside_ + " netns " + name_,
        "ip link set " + outside_ + " up",
        "ip netns exec " + name_ + " ip link set " + inside_ + " up",
    };
    for (const std::string& step : steps) {
        if (ShellSaying(step, said) != 0) {
            error_ = step + ": " + said;
            Remove();
            return Claim::kFailed;
        }
    }
    made_ = true;
    return Claim::kMade;
}

void TestNamespace::Remove() {
    // The link first: its peer goes with it, and the name stays claimed
    // until nothing derived from it is left.
    if (haveLink_) QuietShell("ip link del " + outside_);
    if (haveNamespace_) QuietShell("ip netns del " + name_);
    haveLink_ = haveNamespace_ = made_ = false;
}

int TestNamespace::RunInside(const std::string& command) const {
    return QuietShell("ip netns exec " + name_ + " " + command);
}

}  // namespace kestrum::test
