#include "platform/ui/program_start.h"

#include "platform/ui/ui_session.h"
#include "platform/ui/win_app.h"

namespace kestrum_ui {

namespace {

constexpr const char* kUsage =
    "Usage: kestrum [--help | --version]\n"
    "Kestrum opens its control dialog: pick a video output, a feed delay and 8- or 10-bit\n"
    "precision, then press Start. It takes no other arguments and keeps no settings.\n"
    "The output library is found through the registration folder 'comreg' beside the\n"
    "program, or the folder that KESTRUM_COM_REGISTRY names.\n"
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

}  // namespace

bool AnswerInformationOption(const std::vector<std::string>& arguments, const char* extraHelp,
                             WriteProgramOutput write) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h" || (extraHelp && argument == extraHelp)) {
            write(kUsage, false);
            return true;
        }
        if (argument == "--version") {
            write(std::string("kestrum ") + KESTRUM_VERSION + "\n", false);
            return true;
        }
    }
    return false;
}

int RunApplication(WriteProgramOutput write) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        write("kestrum: no application object\n", true);
        return 1;
    }
    if (app->InitInstance()) UiSession::RunMessageLoop();
    return app->ExitInstance();
}

}  // namespace kestrum_ui
