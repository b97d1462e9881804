// The answers to --help and --version. The version comes from the build.
#include "program_options.h"

namespace standin {

std::optional<std::string> AnswerToOption(const std::string& argument) {
    if (argument == "--version") return std::string("ovenbell " OVENBELL_VERSION "\n");
    if (argument != "--help") return std::nullopt;
    return std::string(
        "Usage: ovenbell [SECONDS]\n"
        "A countdown timer in a small window that stays on top of the others.\n"
        "\n"
        "  SECONDS    the setting to start with, in seconds (default 600: ten minutes)\n"
        "  --help     show this help and exit\n"
        "  --version  show the version and exit\n"
        "\n"
        "Enter, Space or a double-click start and stop the countdown. While it is stopped,\n"
        "Up and Down change the setting by 10 seconds, Page Up and Page Down by a minute, and\n"
        "so do the mouse wheel and a vertical drag. F1 shows the About box; Escape quits.\n");
}

}  // namespace standin
