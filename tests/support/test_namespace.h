// A network namespace of the test's own, with one end of a veth pair in it
// (Linux, root). Its number is claimed, not derived from the process id:
// `ip netns add` makes a name only if nobody holds it, so the namespace name
// is the claim, and every name and address derived from the number (the veth
// ends, a subnet, a multicast group) belongs to this object alone while it
// lives. Two runs on one machine never share a number: a name already taken
// (or a veth name a crashed run left behind) means the next number. The
// destructor removes only what this object made.
#pragma once

#include <optional>
#include <string>

namespace kestrum::test {

// Runs a command through the shell, its output discarded; its exit status.
int QuietShell(const std::string& command);

class TestNamespace {
public:
    // Numbers run 0 to kNumbers - 1; a caller may derive a /30 and a group
    // of its own from one.
    static constexpr int kNumbers = 16384;

    // Claims the first free number from `first` on (a random one when not
    // given), trying kTries numbers at most.
    explicit TestNamespace(std::optional<int> first = std::nullopt);
    ~TestNamespace();
    TestNamespace(const TestNamespace&) = delete;
    TestNamespace& operator=(const TestNamespace&) = delete;

    // The namespace and its veth pair (both ends up) are there.
    bool Made() const { return made_; }
    // False when this process may not make a namespace at all (a container
    // without the capability); a taken name never counts as that.
    bool Permitted() const { return permitted_; }
    // What failed, when not made: the command and what it said.
    const std::string& Error() const { return error_; }

    int Number() const { return number_; }
    const std::string& Name() const { return name_; }
    const std::string& Inside() const { return inside_; }    // the veth end in the namespace
    const std::string& Outside() const { return outside_; }  // the end on this side

    // Runs a command through the shell inside the namespace, output
    // discarded; its exit status.
    int RunInside(const std::string& command) const;

    static std::string NameOf(int number);
    static std::string OutsideOf(int number);
    static std::string InsideOf(int number);

private:
    static constexpr int kTries = 64;
    enum class Claim { kMade, kTaken, kFailed };
    Claim TryNumber(int number);
    void Remove();

    int number_ = -1;
    std::string name_, inside_, outside_, error_;
    bool permitted_ = true, made_ = false, haveNamespace_ = false, haveLink_ = false;
};

}  // namespace kestrum::test
