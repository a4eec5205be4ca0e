// What the process entry does the same on every platform: the informational
// options and the hand-over to the program's application object.
#pragma once

#include <string>
#include <vector>

namespace kestrum_ui {

// Writes the program's own output; `error` sends it to the error stream.
using WriteProgramOutput = void (*)(const std::string& text, bool error);

// Answers --help, -h (and `extraHelp`, if not null) with the usage, and
// --version with the version, whichever comes first. True when one was
// answered: the process then ends with 0.
bool AnswerInformationOption(const std::vector<std::string>& arguments, const char* extraHelp,
                             WriteProgramOutput write);

// Runs the application object: InitInstance, the message loop if it
// succeeded, then ExitInstance, whose answer is the exit code. 1 without an
// application object.
int RunApplication(WriteProgramOutput write);

}  // namespace kestrum_ui
