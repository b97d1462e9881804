// The running program under input that no one means: a flood of F1, and a drag whose button
// release never reaches the window.
#include <gtest/gtest.h>

#include "program_run.h"

namespace {

using program_run::Count;

TEST(ShellHostileInput, AFloodOfF1OpensOnlyAFewBoxesAndTheTimerLivesOn) {
    program_run::Reset();
    std::size_t openAfterFlood = 0;
    std::size_t openAfterSecondFlood = 0;
    headless::At(10, [] {
        for (int i = 0; i < 500; ++i) headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(1000, [&] {
        openAfterFlood = headless::MessageBoxes().size();
        // One closed, and the next flood opens only the one box the bound has room for.
        headless::PressOk();
    });
    headless::At(1100, [] {
        for (int i = 0; i < 100; ++i) headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(2000, [&] {
        openAfterSecondFlood = headless::MessageBoxes().size();
        for (std::size_t i = 0; i < openAfterSecondFlood; ++i) {
            headless::At(2000 + 100 * (i + 1), [] { headless::PressOk(); });
        }
        headless::At(2000 + 100 * (openAfterSecondFlood + 1),
                     [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    });
    EXPECT_EQ(program_run::Run("600"), 0);
    EXPECT_EQ(openAfterFlood, static_cast<std::size_t>(MaxOpenAboutBoxes));
    EXPECT_EQ(openAfterSecondFlood, static_cast<std::size_t>(MaxOpenAboutBoxes));
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_FALSE(headless::Exhausted()) << "Escape ended the program, not the end of the script";
}

}  // namespace
