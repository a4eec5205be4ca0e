// --help of the Linux build.
#include "platform/ui/program_start.h"

namespace kestrum_ui {

// The compiler joins the adjacent literals into one string with static storage, so callers don't
// free it and may keep the pointer. AnswerCommandLine writes it as it stands, so every line
// carries its own line end, the last one included.
const char* ProgramUsage() {
    // The options named here have to agree with what AnswerCommandLine compares; it also takes -h,
    // which this text leaves out. In the environment part the explanations share one column: a
    // name too long for it, like the KESTRUM_GST_ group, takes a line of its own and its
    // explanation starts on the next.
    return "Usage: kestrum [--help | --version]\n"
           "Kestrum opens its control dialog: pick a video output, a feed delay and 8- or 10-bit\n"
           "precision, then press Start. It takes no other arguments and keeps no settings.\n"
           "The output library is found through the registration folder 'comreg' beside the\n"
           "program, or the folder that KESTRUM_COM_REGISTRY names.\n"
           "Diagnostics are logged to $XDG_STATE_HOME/kestrum/kestrum.log (~/.local/state).\n"
           "\n"
           "Environment:\n"
           "  KESTRUM_COM_REGISTRY            registration folder of the output library to use\n"
           "                                  (comreg-gstreamer or comreg-st2110 beside comreg)\n"
           "  KESTRUM_WORKER_PRIORITY         playout worker's real-time priority, 1..99 (default 10),\n"
           "                                  0 for normal priority\n"
           "  KESTRUM_VIRTUAL_OUTPUTS         virtual output: its outputs, e.g. '1080i50;2160p60'\n"
           "  KESTRUM_VIRTUAL_CONFIG          virtual output: a file of such entries, read first\n"
           "  KESTRUM_VIRTUAL_CAPTURE         virtual output: capture folder (Y4M, WAV, packet log)\n"
           "  KESTRUM_VIRTUAL_CAPTURE_FRAMES  virtual output: the most frames a capture keeps\n"
           "  KESTRUM_VIRTUAL_QUIET           virtual output: no summary on Stop (anything but 0)\n"
           "  KESTRUM_GST_OUTPUTS, KESTRUM_GST_CONFIG, KESTRUM_GST_QUIET\n"
           "                                  the same for the GStreamer output (window, file, pipeline)\n"
           "  KESTRUM_ST2110_OUTPUTS, KESTRUM_ST2110_CONFIG, KESTRUM_ST2110_QUIET\n"
           "                                  the same for the ST 2110 output (paced streams, PTP time)\n";
}

}  // namespace kestrum_ui
