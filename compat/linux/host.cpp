// Which host the window system talks to: the display the process entry opened, or the one a
// test installed. Only the entry decides how the program answers when there is no display.
#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {

Host* current = nullptr;

}  // namespace

Host& CurrentHost() {
    if (current == nullptr) {
        // A call of the window system before a host was installed is a fault of ours.
        std::fputs("ovenbell: the window system was used before a display was opened\n", stderr);
        std::abort();
    }
    return *current;
}

void SetHost(Host* host) {
    current = host;
}

}  // namespace standin
