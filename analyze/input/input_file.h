// What every file input is checked for before it is opened, and how text
// that came from an input is made safe to print.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::analyze {

// 0 when `path` is a regular file with something in it; otherwise 1 and
// `why` says what it is. A FIFO, a device or a socket would block a reader
// for as long as nobody writes (or for ever), so only regular files are
// read; an empty one is what a full disk or a capture that never began
// leaves.
int CheckInputFile(const std::string& path, std::string& why);

// `text` with every control character and every byte outside printable
// ASCII written as \xNN, so that nothing an input carries (an SDP's a=mid,
// a file name) reaches a terminal or a report as a control sequence. Text
// made printable stays as it is when made printable again.
std::string Printable(std::string_view text);

}  // namespace kestrum::analyze
