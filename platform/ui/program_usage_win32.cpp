// --help of the Windows build.
#include "platform/ui/program_start.h"

namespace kestrum_ui {

// Defines the same function as the Linux text does, so a build links exactly one of the two. The
// string is static and goes out unchanged.
const char* ProgramUsage() {
    // AnswerCommandLine knows --help and -h by itself; /? is answered only when the process entry
    // passes it as extraHelp. The doubled backslashes print as single ones, and %LOCALAPPDATA% is
    // shown literally, since nothing here expands it.
    return "Usage: kestrum.exe [--help | /? | --version]\n"
           "Kestrum opens its control dialog: pick a video output, a feed delay and 8- or 10-bit\n"
           "precision, then press Start. It takes no other arguments and keeps no settings.\n"
           "The output library is the one registered with Windows (the installer, or\n"
           "register.cmd of the ZIP, registers the virtual output).\n"
           "Diagnostics are logged to %LOCALAPPDATA%\\Kestrum\\kestrum.log.\n"
           "\n"
           "Environment:\n"
           "  KESTRUM_COM_REGISTRY            a registration folder to look in before the\n"
           "                                  registry (for testing another output library)\n"
           "  KESTRUM_WORKER_PRIORITY         0 keeps the playout worker at normal priority;\n"
           "                                  otherwise it runs time-critical\n"
           "  KESTRUM_VIRTUAL_OUTPUTS         virtual output: its outputs, e.g. '1080i50;720p59.94'\n"
           "  KESTRUM_VIRTUAL_CONFIG          virtual output: a file of such entries, read first\n"
           "  KESTRUM_VIRTUAL_CAPTURE         virtual output: capture folder (Y4M, WAV, packet log)\n"
           "  KESTRUM_VIRTUAL_CAPTURE_FRAMES  virtual output: the most frames a capture keeps\n"
           "  KESTRUM_VIRTUAL_QUIET           virtual output: no summary on Stop (anything but 0)\n";
}

}  // namespace kestrum_ui
