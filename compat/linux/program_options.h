// The options a Linux program answers on its command line (-h, --help, --version, and a refusal
// of any other "--" option), apart from the seconds that the timer itself reads.
#pragma once

#include <optional>
#include <string>

namespace standin {

struct OptionAnswer {
    std::string text;
    // 0: the text goes to standard output; otherwise to standard error.
    int exitCode = 0;
};

// What to print and exit with for an option the program answers instead of running; none for
// any other argument, which the timer reads as it always does.
std::optional<OptionAnswer> AnswerToOption(const std::string& argument);

}  // namespace standin
