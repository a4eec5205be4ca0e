// Checks a path the output is to write (a Matroska file, the location of a
// sink in a pipeline tail) before anything opens it: opening a FIFO without
// a reader, or a device node, may wait for ever, and with it the program's
// dialog.
#pragma once

#include <string>

namespace kestrum::gst_output {

// Empty when `path` is an existing regular file or can be created as one (its
// folder exists); else one line saying why it is not written, e.g. "'/tmp/f'
// is a FIFO, not a regular file". Symbolic links are followed.
std::string CheckFileTarget(const std::string& path);

}  // namespace kestrum::gst_output
