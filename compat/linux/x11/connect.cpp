// Opening the X display with a bounded wait. Xlib has no timeout of its own: it blocks until the
// server answers the connection setup. So the opening runs on a thread of its own; when the wait
// is over the thread is left behind, blocked, and the process goes on to end. Also sending what
// is queued without the read that XFlush adds.
#include "x11/connect.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Xlib's own interface for sending its buffer, as its extensions use it.
#include <X11/Xlibint.h>

namespace standin {

namespace {

struct Attempt {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    Display* display = nullptr;
};

}  // namespace

Display* OpenDisplayWithin(std::chrono::milliseconds patience, bool& timedOut) {
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt] {
        Display* display = XOpenDisplay(nullptr);
        const std::lock_guard lock(attempt->mutex);
        attempt->display = display;
        attempt->done = true;
        attempt->answered.notify_one();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    timedOut = !attempt->answered.wait_for(lock, patience, [&] { return attempt->done; });
    // Handed over under the lock: from here on only this thread uses the connection.
    return timedOut ? nullptr : attempt->display;
}

void SendQueued(Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

}  // namespace standin
