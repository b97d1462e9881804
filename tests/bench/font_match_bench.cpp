// What matching the timer's fonts costs at start: the face's font (Verdana) and the message
// boxes' (sans-serif), through the match cache in $XDG_CACHE_HOME as the program does. Run it
// twice: the first run fills the cache (a miss: fontconfig loads its configuration), later runs
// answer from it. Prints the wall time and the anonymous memory (heap) it added; judges nothing.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "font_match_cache.h"

namespace {

double Milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Resident memory of the heap and other anonymous mappings, in kB.
long AnonymousKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
    }
    return 0;
}

}  // namespace

int main() {
    using standin::fonts::FontKey;
    const long anonymousBefore = AnonymousKilobytes();
    const double started = Milliseconds();
    const auto face = standin::fonts::MatchCached(FontKey{"Verdana", 400, false},
                                                  standin::fonts::MatchWithFontconfig);
    const double faceDone = Milliseconds();
    const auto box = standin::fonts::MatchCached(FontKey{"sans-serif", 400, false},
                                                 standin::fonts::MatchWithFontconfig);
    const double boxDone = Milliseconds();
    std::printf("face font %-4s %6.2f ms  box font %-4s %6.2f ms  anonymous memory +%ld kB  (%s)\n",
                face.fromCache ? "hit" : "miss", faceDone - started, box.fromCache ? "hit" : "miss",
                boxDone - faceDone, AnonymousKilobytes() - anonymousBefore, face.file.path.c_str());
    return 0;
}
