// The process entry of the Linux build: opens the display, builds the command-line text from the
// arguments and runs the program's WinMain, whose result is the exit code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "accessibility/accessibility.h"
#include "accessibility/face_describer.h"
#include "command_line.h"
#include "host.h"
#include "program_options.h"
#include "session_bus/after_first_frame.h"
#include "sound.h"
#include "standard_descriptors.h"
#include "trace.h"
#include "win32_api.h"
#include "x11/display_host.h"

int main(int argc, char** argv) {
    standin::OpenStandardDescriptors();
    // Answered before anything else, even without a display; Windows has no such options.
    if (argc > 1) {
        if (const auto answer = standin::AnswerToOption(argv[1])) {
            std::fputs(answer->text.c_str(), answer->exitCode == 0 ? stdout : stderr);
            return answer->exitCode;
        }
    }
    std::string error;
    standin::Host* host = standin::OpenDisplayHost(error);
    if (host == nullptr) {
        std::fprintf(stderr,
                     "ovenbell: there is no display to show the timer on (%s).\n"
                     "Run it in a desktop session, or in a virtual one, e.g. xvfb-run ovenbell.\n",
                     error.c_str());
        return 1;
    }
    standin::SetHost(host);
    // The launcher progress and the accessibility question, once the window is up.
    standin::session_bus::ConnectAfterFirstFrame(
        standin::accessibility::Start(standin::accessibility::TimerFaceDescriber()));
    if (std::getenv("OVENBELL_TRACE") != nullptr) {
        standin::trace::Enable(true);
        standin::trace::Echo(true);
    }
    // The zone is read once, as the platform's C runtime does. Without TZ, glibc looks at
    // /etc/localtime again at every conversion, which is a file-system lookup every second.
    setenv("TZ", ":/etc/localtime", 0);
    std::string commandLine = standin::CommandLineTail(argc, argv);
    const int exitCode =
        WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    standin::sound::Finish();
    standin::CloseDisplayHost();
    return exitCode;
}
