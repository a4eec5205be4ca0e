// What the process entry does the same on every platform: the informational
// options and the hand-over to the program's application object.
#pragma once

#include <string>
#include <vector>

namespace kestrum_ui {

// Writes the program's own output; `error` sends it to the error stream.
using WriteProgramOutput = void (*)(const std::string& text, bool error);

// What AnswerCommandLine gives when the dialog is to open.
inline constexpr int kRunProgram = -1;
// The exit code for an argument the program does not take.
inline constexpr int kUsageError = 2;

// Answers --help, -h (and `extraHelp`, if not null) with the usage, and
// --version with the version, whichever comes first: 0, the exit code. Any
// other argument gets one line on the error stream and kUsageError. With no
// arguments, kRunProgram.
int AnswerCommandLine(const std::vector<std::string>& arguments, const char* extraHelp, WriteProgramOutput write);

// What --help prints: the build of this system (program_usage_<system>.cpp).
const char* ProgramUsage();

// Opens the diagnostic log, then runs the application object: InitInstance, the message loop if it
// succeeded, then ExitInstance, whose answer is the exit code. 1 without an
// application object.
int RunApplication(WriteProgramOutput write);

}  // namespace kestrum_ui
