// The options a Linux program answers on its command line, --help and --version, apart from the
// seconds that the timer itself reads.
#pragma once

#include <optional>
#include <string>

namespace standin {

// The text to print for an option the program answers instead of running; none for any other
// argument, which the timer reads as it always does.
std::optional<std::string> AnswerToOption(const std::string& argument);

}  // namespace standin
