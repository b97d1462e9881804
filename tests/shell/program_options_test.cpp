// Which arguments the Linux program answers itself and which reach the timer, which reads a
// leading number as on Windows (so "-5", like any setting not above zero, starts at 600 s).
#include "program_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ProgramOptions, OnlyHelpVersionAndDoubleDashOptionsAreAnswered) {
    struct Case {
        const char* argument;
        std::optional<int> exitCode;  // none: the argument reaches the timer
        const char* textStart;
    };
    const Case cases[] = {
        {"-5", std::nullopt, ""},
        {"-x", std::nullopt, ""},
        {"-", std::nullopt, ""},
        {"90", std::nullopt, ""},
        {"-h", 0, "Usage: ovenbell [SECONDS]\n"},
        {"--help", 0, "Usage: ovenbell [SECONDS]\n"},
        {"--version", 0, "ovenbell "},
        {"--x", 2, "ovenbell: unknown option '--x'; try 'ovenbell --help'\n"},
        {"--seconds=90", 2, "ovenbell: unknown option '--seconds=90'"},
        {"--5", 2, "ovenbell: unknown option '--5'"},
    };
    for (const Case& c : cases) {
        const auto answer = standin::AnswerToOption(c.argument);
        ASSERT_EQ(answer.has_value(), c.exitCode.has_value()) << c.argument;
        if (!answer) continue;
        EXPECT_EQ(answer->exitCode, *c.exitCode) << c.argument;
        EXPECT_TRUE(answer->text.starts_with(c.textStart)) << c.argument << ": " << answer->text;
    }
}

}  // namespace
