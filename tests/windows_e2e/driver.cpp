// Drives the real program end to end, as a user would, from outside its
// process and with the keyboard only: starts kestrum.exe, reads the output
// list, tabs to Start and presses Space, waits until the virtual output has
// played enough frames, presses Space on Stop, checks the summary the
// virtual output writes when it is released and the user's log, then closes
// the dialog with Escape and expects exit code 0. Keys go in as the keyboard's own
// (SendInput), so the program's dialog manager sees them as it would a
// user's; after each step the control with the focus is checked.
//
//   kestrum_e2e_driver <kestrum.exe> <work folder>
//
// The work folder receives the program's standard error (the summary) and
// the virtual output's capture, whose audio file shows how far the playout
// has come. Every wait polls against a generous deadline; no fixed sleep
// decides a result. On any failure the program is ended and the driver
// returns 1 with the reason on stderr.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

// What the virtual output offers in this run: one SD output, named so that
// the list's line shows it came from this configuration.
constexpr wchar_t kOutputs[] = L"625i50:Virtual output|E2E";
constexpr wchar_t kExpectedLine[] = L"Virtual output E2E";
constexpr std::uint32_t kFrameRate = 25;  // of 625i50
constexpr int kFramesWanted = 200;
// The capture counts every position from the first played frame on, a
// missed one too: waiting for a few more keeps a frame or two missed on a
// busy machine from leaving the played count short.
constexpr int kFramesAwaited = kFramesWanted + 5;
constexpr int kCaptureFrames = kFramesAwaited + 5;
constexpr DWORD kPollMs = 100;
constexpr DWORD kWindowDeadlineMs = 60'000;
constexpr DWORD kPlayDeadlineMs = 180'000;  // 200 frames are 8 s at 25 frames a second
constexpr DWORD kSummaryDeadlineMs = 30'000;
constexpr DWORD kExitDeadlineMs = 30'000;
constexpr UINT kSendTimeoutMs = 10'000;
constexpr DWORD kKeyDeadlineMs = 10'000;  // for a key's effect to show
constexpr int kMostTabs = 8;               // more than the dialog has tab stops

void Say(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Owns a kernel handle.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (handle_) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    HANDLE* Out() { return &handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Owns a desktop.
class Desktop {
public:
    explicit Desktop(HDESK desktop) : desktop_(desktop) {}
    ~Desktop() {
        if (desktop_) CloseDesktop(desktop_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    HDESK Get() const { return desktop_; }

private:
    HDESK desktop_;
};

// The program under test; ended on the way out unless it exited by itself.
class Program {
public:
    ~Program() {
        if (process_.Get() && Running()) {
            TerminateProcess(process_.Get(), 99);
            WaitForSingleObject(process_.Get(), 5'000);
        }
    }
    bool Start(const std::wstring& exe, HANDLE output, std::wstring desktop) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.lpDesktop = desktop.data();
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = output;
        PROCESS_INFORMATION info{};
        std::wstring commandLine = L"\"" + exe + L"\"";
        if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                            &info)) {
            Say("FAIL: cannot start %s (error %lu)", Narrow(exe).c_str(), GetLastError());
            return false;
        }
        CloseHandle(info.hThread);
        *process_.Out() = info.hProcess;
        id_ = info.dwProcessId;
        return true;
    }
    bool Running() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        return code;
    }
    bool WaitExit(DWORD ms) const { return WaitForSingleObject(process_.Get(), ms) == WAIT_OBJECT_0; }
    DWORD Id() const { return id_; }

private:
    Handle process_;
    DWORD id_ = 0;
};

// Polls `done` until it holds, the program ends or the deadline passes.
template <typename Check>
bool PollUntil(const Program& program, DWORD deadlineMs, Check done) {
    const ULONGLONG end = GetTickCount64() + deadlineMs;
    for (;;) {
        if (done()) return true;
        if (!program.Running()) {
            Say("FAIL: the program ended early, exit code %lu", program.ExitCode());
            return false;
        }
        if (GetTickCount64() >= end) return false;
        Sleep(kPollMs);
    }
}

struct Search {
    DWORD processId;
    HWND found;
};

// The program's top-level window captioned "Kestrum".
HWND FindDialog(DWORD processId) {
    Search search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t caption[64] = {};
            GetWindowTextW(window, caption, 64);
            if (owner == s->processId && std::wcscmp(caption, L"Kestrum") == 0 && IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Send(HWND window, UINT message, WPARAM w, LPARAM l, LRESULT& result) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer)) return false;
    result = static_cast<LRESULT>(answer);
    return true;
}

std::wstring ControlText(HWND control) {
    wchar_t text[256] = {};
    LRESULT unused = 0;
    Send(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), unused);
    return text;
}

// The texts of a window's controls, e.g. of a message box shown instead of
// the dialog.
std::string ControlTexts(HWND window) {
    std::string texts;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM parameter) -> BOOL {
            const std::string text = Narrow(ControlText(child));
            if (!text.empty()) *reinterpret_cast<std::string*>(parameter) += "[" + text + "] ";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

std::vector<std::wstring> ComboLines(HWND combo) {
    std::vector<std::wstring> lines;
    LRESULT count = 0;
    if (!Send(combo, CB_GETCOUNT, 0, 0, count) || count < 0) return lines;
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = 0;
        if (!Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0, length) || length < 0) break;
        std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
        LRESULT got = 0;
        if (!Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()), got) || got < 0)
            break;
        line.resize(static_cast<std::size_t>(got));
        lines.push_back(line);
    }
    return lines;
}

std::string ReadAll(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Frames the capture holds so far, from the size of its WAV file: every
// position from the first played frame on has its share of audio in it, and
// each frame goes to the file as it is written (the header's sizes lag
// behind, so the file's own size counts). 0 before the file has its header.
long long CapturedFrames(const std::wstring& captureDir) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = captureDir + L"\\*.wav";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FindClose(search);
    const std::wstring path = captureDir + L"\\" + found.cFileName;
    std::string header(256, '\0');
    {
        std::ifstream file(std::filesystem::path(path), std::ios::binary);
        file.read(header.data(), static_cast<std::streamsize>(header.size()));
        header.resize(static_cast<std::size_t>(file.gcount()));
    }
    if (header.size() < 12 || header.compare(0, 4, "RIFF") != 0 || header.compare(8, 4, "WAVE") != 0) return 0;
    std::uint32_t rate = 0;
    std::uint32_t blockAlign = 0;
    for (std::size_t at = 12; at + 8 <= header.size();) {
        const std::string id = header.substr(at, 4);
        const std::uint32_t size = Little(header, at + 4, 4);
        if (id == "fmt " && at + 24 <= header.size()) {
            rate = Little(header, at + 12, 4);
            blockAlign = Little(header, at + 20, 2);
        } else if (id == "data") {
            const std::uint64_t bytesPerFrame = static_cast<std::uint64_t>(blockAlign) * rate / kFrameRate;
            WIN32_FILE_ATTRIBUTE_DATA attributes{};
            if (bytesPerFrame == 0 || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
                return 0;
            const std::uint64_t fileSize = static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32 | attributes.nFileSizeLow;
            const std::uint64_t dataStart = at + 8;
            return fileSize <= dataStart ? 0 : static_cast<long long>((fileSize - dataStart) / bytesPerFrame);
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

// The summary paragraph the virtual output writes when it is released.
std::string SummaryLine(const std::string& output) {
    const std::size_t start = output.find("kestrum virtual output 0 ");
    if (start == std::string::npos) return {};
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) return {};  // not complete yet
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The window with the keyboard focus in the dialog's thread (null: none).
HWND FocusOf(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

std::string Describe(HWND dialog, HWND window) {
    if (!window) return "no window";
    if (window == dialog) return "the dialog itself";
    if (GetAncestor(window, GA_ROOT) != dialog) return "a window outside the dialog";
    return "control " + std::to_string(GetDlgCtrlID(window)) + " \"" + Narrow(ControlText(window)) + "\"" +
           (IsWindowEnabled(window) ? "" : " (disabled)");
}

// A key pressed and released as the keyboard delivers it: into the input
// queue, to whichever window has the focus.
bool Key(WORD virtualKey) {
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = virtualKey;
        key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, keys, sizeof(INPUT)) == 2;
}

// Tab until the control `id` has the focus, checking after each key that
// the focus is on an enabled control of the dialog.
bool TabTo(const Program& program, HWND dialog, int id, const char* name) {
    const HWND target = GetDlgItem(dialog, id);
    for (int tabs = 0; tabs <= kMostTabs; ++tabs) {
        const HWND focus = FocusOf(dialog);
        if (focus == target) {
            Say("%s has the focus after %d Tab(s)", name, tabs);
            return true;
        }
        if (tabs == kMostTabs || !Key(VK_TAB)) break;
        if (!PollUntil(program, kKeyDeadlineMs, [&] { return FocusOf(dialog) != focus; })) {
            Say("FAIL: Tab did not move the focus from %s", Describe(dialog, focus).c_str());
            return false;
        }
        const HWND now = FocusOf(dialog);
        if (!now || GetAncestor(now, GA_ROOT) != dialog || !IsWindowEnabled(now)) {
            Say("FAIL: after Tab the focus is on %s", Describe(dialog, now).c_str());
            return false;
        }
    }
    Say("FAIL: Tab never reached %s (the focus is on %s)", name, Describe(dialog, FocusOf(dialog)).c_str());
    return false;
}

// Tabs to the button and presses Space; the button disables itself, so the
// focus must have moved on to the button it enabled (`focusAfter`), where
// the next Space works it.
bool PressButton(const Program& program, HWND dialog, int id, const char* name, int focusAfter) {
    if (!TabTo(program, dialog, id, name)) return false;
    const HWND button = GetDlgItem(dialog, id);
    if (!Key(VK_SPACE)) {
        Say("FAIL: cannot send Space (error %lu)", GetLastError());
        return false;
    }
    if (!PollUntil(program, kKeyDeadlineMs, [&] { return !IsWindowEnabled(button); })) {
        Say("FAIL: Space on %s did not press it (status: %s)", name,
            Narrow(ControlText(GetDlgItem(dialog, IDC_STATUS))).c_str());
        return false;
    }
    HWND focus = nullptr;
    const bool moved = PollUntil(program, kKeyDeadlineMs, [&] {
        focus = FocusOf(dialog);
        return focus == GetDlgItem(dialog, focusAfter) && IsWindowEnabled(focus);
    });
    if (!moved) {
        Say("FAIL: after %s disabled itself the focus is on %s", name, Describe(dialog, FocusOf(dialog)).c_str());
        return false;
    }
    Say("pressed %s with Space; the focus is on %s; status: %s", name, Describe(dialog, focus).c_str(),
        Narrow(ControlText(GetDlgItem(dialog, IDC_STATUS))).c_str());
    return true;
}

int Run(const std::wstring& exe, const std::wstring& work) {
    const std::wstring outputPath = work + L"\\kestrum-output.txt";
    const std::wstring captureDir = work + L"\\capture";
    CreateDirectoryW(captureDir.c_str(), nullptr);

    // The system's registration (regsvr32) must serve, not a test folder.
    SetEnvironmentVariableW(L"KESTRUM_COM_REGISTRY", nullptr);
    SetEnvironmentVariableW(L"KESTRUM_VIRTUAL_CONFIG", nullptr);
    SetEnvironmentVariableW(L"KESTRUM_VIRTUAL_QUIET", nullptr);
    SetEnvironmentVariableW(L"KESTRUM_VIRTUAL_OUTPUTS", kOutputs);
    SetEnvironmentVariableW(L"KESTRUM_VIRTUAL_CAPTURE", captureDir.c_str());
    SetEnvironmentVariableW(L"KESTRUM_VIRTUAL_CAPTURE_FRAMES", std::to_wstring(kCaptureFrames).c_str());

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output.Get()) {
        Say("FAIL: cannot create %s", Narrow(outputPath).c_str());
        return 1;
    }

    // A desktop of this run's own: wine draws its windows with the driver
    // of the desktop's first process, and the default desktop may have been
    // started without a display by an earlier test. The driver's thread
    // joins it too, so that it sees the program's windows.
    const std::wstring desktopName = L"kestrum-e2e-" + std::to_wstring(GetCurrentProcessId());
    Desktop desktop(CreateDesktopW(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr));
    if (!desktop.Get() || !SetThreadDesktop(desktop.Get())) {
        Say("FAIL: cannot make a desktop for the program (error %lu)", GetLastError());
        return 1;
    }

    Program program;
    if (!program.Start(exe, output.Get(), desktopName)) return 1;
    Say("started %s (process %lu)", Narrow(exe).c_str(), program.Id());
    auto fail = [&](const char* what) {
        Say("FAIL: %s", what);
        Say("program output so far:\n%s", ReadAll(outputPath).c_str());
        return 1;
    };

    HWND dialog = nullptr;
    if (!PollUntil(program, kWindowDeadlineMs, [&] { return (dialog = FindDialog(program.Id())) != nullptr; }))
        return fail("no visible window captioned \"Kestrum\" appeared");
    Say("window captioned Kestrum found");

    // The list comes from the output registered with regsvr32, configured above.
    HWND combo = GetDlgItem(dialog, IDC_OUTPUT);
    if (!combo) {
        Say("the window captioned Kestrum shows: %s", ControlTexts(dialog).c_str());
        return fail("the window captioned Kestrum is not the dialog: it has no output list");
    }
    const std::vector<std::wstring> lines = ComboLines(combo);
    for (const std::wstring& line : lines) Say("output list: \"%s\"", Narrow(line).c_str());
    if (lines.size() != 1 || lines[0] != kExpectedLine)
        return fail("the output list is not the one output configured for the virtual output");
    LRESULT selected = -1;
    if (!Send(combo, CB_GETCURSEL, 0, 0, selected) || selected != 0) return fail("the output is not selected");

    // The keys go to the foreground window's focus, as a user's would.
    SetForegroundWindow(dialog);
    if (!PollUntil(program, kWindowDeadlineMs, [&] { return GetForegroundWindow() == dialog; }))
        return fail("the dialog did not become the foreground window");
    Say("the dialog is in the foreground; the focus is on %s", Describe(dialog, FocusOf(dialog)).c_str());

    if (!PressButton(program, dialog, IDC_START, "Start", IDC_STOP)) return fail("Start by keyboard");
    long long frames = 0;
    ULONGLONG nextReport = GetTickCount64() + 2'000;
    const bool played = PollUntil(program, kPlayDeadlineMs, [&] {
        frames = CapturedFrames(captureDir);
        if (GetTickCount64() >= nextReport) {
            Say("frames so far: %lld", frames);
            nextReport += 2'000;
        }
        return frames >= kFramesAwaited;
    });
    if (!played) return fail("the virtual output did not play 205 frames in time");
    Say("the virtual output reached %lld frames; status: %s", frames,
        Narrow(ControlText(GetDlgItem(dialog, IDC_STATUS))).c_str());

    // Stop hands the keyboard back to Start, so Space would start again and
    // never reach (and clear) the "10 bits Video" box.
    if (!PressButton(program, dialog, IDC_STOP, "Stop", IDC_START)) return fail("Stop by keyboard");
    std::string summary;
    if (!PollUntil(program, kSummaryDeadlineMs, [&] { return !(summary = SummaryLine(ReadAll(outputPath))).empty(); }))
        return fail("Stop did not release the output (no summary from the virtual output)");
    Say("summary: %s", summary.c_str());
    unsigned long long playedFrames = 0;
    unsigned long long missingFrames = 0;
    const std::size_t at = summary.find("played ");
    if (at == std::string::npos ||
        std::sscanf(summary.c_str() + at, "played %llu frames, %llu missing", &playedFrames, &missingFrames) != 2)
        return fail("the summary does not say how many frames were played and missed");
    // On a busy machine a frame may be missed; every position must still be
    // played or counted, and most of them played.
    if (playedFrames + missingFrames < kFramesWanted) return fail("fewer than 200 frames were played or counted missing");
    if (playedFrames < kFramesWanted / 2) return fail("fewer than half of the frames were played");
    if (summary.find(" Signal clean.") == std::string::npos) return fail("the virtual output's checks found faults");

    // Escape, as the user presses it: the dialog's cancel ends the program.
    if (!Key(VK_ESCAPE)) return fail("cannot send Escape");
    if (!program.WaitExit(kExitDeadlineMs)) return fail("the program did not exit after Escape");
    if (program.ExitCode() != 0) {
        Say("FAIL: exit code %lu after Escape", program.ExitCode());
        return 1;
    }
    // The run is in the user's log, after a line that marks its start, in
    // the system's line ends.
    const wchar_t* localData = _wgetenv(L"LOCALAPPDATA");
    if (!localData) return fail("LOCALAPPDATA is not set");
    const std::string log = ReadAll(std::wstring(localData) + L"\\Kestrum\\kestrum.log");
    const std::string marked = " started, process " + std::to_string(program.Id()) + "\r\n";
    if (log.find(marked) == std::string::npos) return fail("the log does not mark this start of the program");
    if (log.find("played ", log.find(marked)) == std::string::npos) return fail("the log lacks the summary");
    Say("the log marks this start and holds the summary");
    Say("PASS: %llu frames played (%llu missed), checks clean, exit code 0", playedFrames, missingFrames);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrum_e2e_driver <kestrum.exe> <work folder>\n");
        return 2;
    }
    return Run(argv[1], argv[2]);
}
