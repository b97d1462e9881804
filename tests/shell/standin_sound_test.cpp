// The stand-in's tone players: one that cannot play gives up instead of staying, and one that has
// nothing more to play ends by itself, the next tone starting another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "disk_audio.h"
#include "test_window.h"

namespace {

// Tone players started by this process that have not ended.
int LivePlayers() {
    int live = 0;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(process.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state parent ..."
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == "ovenbell-tones" && parent == ::getpid() &&
            state != 'Z') {
            ++live;
        }
    }
    return live;
}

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

// The player keeps its idle time on the real clock, so the test waits in real time.
TEST(StandInSound, APlayerEndsByItselfOnceIdleAndTheNextToneStartsAnother) {
    headless::Reset();
    headless::FinishSound();
    Beep(440, 50);
    EXPECT_GE(LivePlayers(), 1);
    bool ended = false;
    for (int waited = 0; waited < 10000 && !ended; waited += 20) {
        usleep(20000);
        ended = LivePlayers() == 0;
    }
    EXPECT_TRUE(ended) << "a player was still there ten seconds after the tone";

    const auto file = std::filesystem::temp_directory_path() /
                      ("ovenbell-next-" + std::to_string(::getpid()) + ".raw");
    {
        const DiskAudio audio(file.string());
        Beep(660, 50);
        EXPECT_TRUE(headless::FinishSound());
    }
    std::ifstream played(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(played), {}};
    std::filesystem::remove(file);
    // 50 ms of 16-bit samples at 48 kHz.
    const auto sounding = std::count_if(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
    EXPECT_GT(sounding, 2400) << "the tone after the first player had ended was heard";
}

}  // namespace
