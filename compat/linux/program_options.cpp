// The answers to -h, --help and --version, and the refusal of other long options. The version
// comes from the build.
#include "program_options.h"

namespace standin {

std::optional<OptionAnswer> AnswerToOption(const std::string& argument) {
    if (argument == "--version") return OptionAnswer{"ovenbell " OVENBELL_VERSION "\n"};
    if (argument == "-h" || argument == "--help") {
        return OptionAnswer{
            "Usage: ovenbell [SECONDS]\n"
            "A countdown timer in a small window that stays on top of the others.\n"
            "\n"
            "  SECONDS        the setting to start with, in seconds (default 600: ten minutes)\n"
            "  -h, --help     show this help and exit\n"
            "  --version      show the version and exit\n"
            "\n"
            "Enter, Space or a double-click start and stop the countdown. While it is stopped,\n"
            "Up and Down change the setting by 10 seconds, Page Up and Page Down by a minute,\n"
            "and so do the mouse wheel and a vertical drag. F1 shows the About box; Escape\n"
            "quits.\n"};
    }
    // A long option is never a number of seconds; a mistyped one should not start a timer of
    // ten minutes in silence. Anything else keeps the Windows reading (a leading "-5" is 600).
    if (argument.starts_with("--")) {
        return OptionAnswer{"ovenbell: unknown option '" + argument + "'; try 'ovenbell --help'\n",
                            2};
    }
    return std::nullopt;
}

}  // namespace standin
