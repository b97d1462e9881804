// The stand-in's tones when the sound system blocks: the player gives up instead of staying.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "disk_audio.h"
#include "test_window.h"

namespace {

// The disk driver writes to a named pipe that no one reads: opening the device blocks for ever,
// as with a sound server that accepts and never answers.
TEST(StandInSound, APlayerThatCannotPlayGivesUpAndEnds) {
    headless::Reset();
    headless::FinishSound();
    const auto fifo = std::filesystem::temp_directory_path() /
                      ("ovenbell-unread-" + std::to_string(::getpid()) + ".fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const DiskAudio unread(fifo.string());
    Beep(440, 50);
    EXPECT_TRUE(headless::FinishSound()) << "the player was still stuck ten seconds on";
    // A player still stuck is let go: its device opens, and the closed reader ends it.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader >= 0) close(reader);
    std::filesystem::remove(fifo);
}

}  // namespace
