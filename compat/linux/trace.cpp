// The record of the Win32 calls the program makes, and the labels its handles print as.
#include "trace.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>

namespace standin::trace {

namespace {

// All tracing state lives here. In kept mode entries collect until Take. In live mode (echo) only
// the newest entry is held and the last few written ones are remembered. Every labelled handle has
// an entry in labels, and those numbered by AssignLabel also have one in numbered, so numbered is
// never larger than labels.
struct TraceState {
    bool enabled = false;
    // Live: entries go to standard error and are not kept.
    bool echo = false;
    // Kept entries in call order; entries[i] belongs to slot firstSlot + i, which is how SetResult
    // finds an entry.
    std::vector<std::string> entries;
    // Slots count every entry ever made, so a result whose entry was taken meanwhile (by a window
    // procedure during creation, say) finds nothing to land on.
    std::size_t nextSlot = 0;
    // The slot of entries[0].
    std::size_t firstSlot = 0;
    // Live, the newest entry waits for the next one, as its result normally comes first; the few
    // written before it are kept for results that come after nested calls.
    std::optional<std::pair<std::size_t, std::string>> held;
    // Filled only while echo is on, at most WrittenKept long, oldest first; each pair is a slot
    // and the text as it was written.
    std::deque<std::pair<std::size_t, std::string>> written;
    std::map<const void*, std::string> labels;
    // Kind and number of each AssignLabel handle, scanned to find the smallest free number; a
    // fixed label is removed from here so it holds no number.
    std::map<const void*, std::pair<std::string, int>> numbered;
};

// A function-local static is built on first use, so a call made during another object's static
// initialization still finds it ready.
TraceState& State() {
    static TraceState state;
    return state;
}

// A result whose entry was written more than this many entries earlier finds nothing in written
// and is dropped.
constexpr std::size_t WrittenKept = 16;

// A reader that has gone away (the end of `| head`) must not end the program with SIGPIPE: the
// signal is held back for the write and taken back if the write caused it.
bool WriteAll(int fd, const std::string& text) {
    // SIGPIPE is blocked for this thread only during the write. The pending check tells a signal
    // raised by this write from one that was already waiting for someone else.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool written = true;
    int error = 0;
    // Loops over partial writes and retries on EINTR, so a long line is written whole or not at
    // all.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Only a SIGPIPE this write raised is consumed, with a zero timeout. One that was pending
    // before stays pending and is delivered when the old mask returns.
    if (error == EPIPE && !alreadyPending) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A full non-blocking output loses the line; any other failure ends the tracing.
    return written || error == EAGAIN;
}

// A failed write turns tracing fully off and drops what was held and written, so later calls never
// touch the dead output again.
void WriteLine(const std::string& line) {
    if (!WriteAll(STDERR_FILENO, line + "\n")) {
        TraceState& state = State();
        state.echo = false;
        state.enabled = false;
        state.held.reset();
        state.written.clear();
    }
}

// The held entry is moved out before writing. If WriteLine fails, echo is already false and the
// entry is not added to written.
void WriteHeld() {
    TraceState& state = State();
    if (!state.held) return;
    auto held = std::move(*state.held);
    state.held.reset();
    WriteLine(held.second);
    if (!state.echo) return;
    state.written.push_back(std::move(held));
    if (state.written.size() > WrittenKept) state.written.pop_front();
}

}  // namespace

bool Enabled() {
    return State().enabled;
}
void Enable(bool on) {
    State().enabled = on;
}
// Turning echo off first writes the held entry so it is not lost. written is cleared either way,
// so a later result never matches an entry from before the switch.
void Echo(bool on) {
    if (!on) WriteHeld();
    State().echo = on;
    State().written.clear();
    // The program's last call is written when it ends.
    static const bool writtenAtExit = on && std::atexit(WriteHeld) == 0;
    (void)writtenAtExit;
}

void WriteWaiting() {
    WriteHeld();
}

// Moving firstSlot to nextSlot invalidates earlier slots. For example, with slots 5 to 7 kept and
// nextSlot at 8, Take sets firstSlot to 8, and a later SetResult for slot 6 is ignored.
std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(State().entries);
    State().firstSlot = State().nextSlot;
    return taken;
}

void Clear() {
    Take();
}

// Example: with pen1 and pen2 live, dropping pen1 and labelling a new pen gives pen1 again, so
// repeated frames print the same labels.
void AssignLabel(const void* handle, const std::string& kind) {
    // Labels are for the trace alone: without it, a frame's objects cost no bookkeeping.
    if (!Enabled()) return;
    std::set<int> used;
    for (const auto& [other, entry] : State().numbered) {
        if (entry.first == kind) used.insert(entry.second);
    }
    int number = 1;
    while (used.count(number) != 0) ++number;
    State().numbered[handle] = {kind, number};
    State().labels[handle] = kind + std::to_string(number);
}

void AssignFixedLabel(const void* handle, const std::string& label) {
    if (!Enabled()) return;
    State().numbered.erase(handle);
    State().labels[handle] = label;
}

void DropLabel(const void* handle) {
    // Since numbered never holds more than labels, an empty labels map means nothing is left to
    // erase. This check also runs while tracing is off, so labels given earlier still go when
    // their handle does.
    if (State().labels.empty()) return;
    State().labels.erase(handle);
    State().numbered.erase(handle);
}

// Does not check Enabled. An unlabelled handle below 0x10000 prints as "#" plus its decimal value,
// for example 123 as "#123"; any other prints in hexadecimal.
std::string Label(const void* handle) {
    if (handle == nullptr) return "null";
    const auto found = State().labels.find(handle);
    if (found != State().labels.end()) return found->second;
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Resource ordinals travel as small integers in pointer clothing.
    if (value < 0x10000) return std::string("#") + std::to_string(value);
    char text[32];
    std::snprintf(text, sizeof(text), "0x%zx", static_cast<std::size_t>(value));
    return text;
}

// A negative length reads up to the terminating NUL; otherwise exactly length characters are
// copied. Quotes and backslashes are escaped, so a"b becomes "a\"b".
std::string Quoted(const char* text, int length) {
    if (!Enabled()) return {};
    if (text == nullptr) return "null";
    const auto value = reinterpret_cast<std::uintptr_t>(text);
    if (value < 0x10000) return std::string("#") + std::to_string(value);
    std::string quoted = "\"";
    for (int i = 0; length < 0 ? text[i] != '\0' : i < length; ++i) {
        if (text[i] == '"' || text[i] == '\\') quoted += '\\';
        quoted += text[i];
    }
    return quoted + "\"";
}

// COLORREF keeps red in the low byte, so pure red prints as RGB(255,0,0).
std::string Color(COLORREF color) {
    if (!Enabled()) return {};
    return std::string("RGB(") + std::to_string(GetRValue(color)) + "," +
           std::to_string(GetGValue(color)) + "," + std::to_string(GetBValue(color)) + ")";
}

std::string Rect(const RECT* rect) {
    if (!Enabled()) return {};
    if (rect == nullptr) return "null";
    std::string text = "{";
    text += std::to_string(rect->left) + "," + std::to_string(rect->top) + ",";
    text += std::to_string(rect->right) + "," + std::to_string(rect->bottom) + "}";
    return text;
}

namespace {

// A name holds when the value's bits under `mask` equal `value`; a choice masks every bit.
struct ValueName {
    std::uint32_t mask;
    std::uint32_t value;
    const char* name;
};

constexpr std::uint32_t Whole = 0xFFFFFFFF;

// Order within a table matters: Named walks it in order, and the first name that holds claims its
// mask's bits.
std::span<const ValueName> NameTable(Names kind) {
    static constexpr ValueName windowStyle[] = {
        {WS_VISIBLE, WS_VISIBLE, "WS_VISIBLE"},
        {WS_CAPTION, WS_CAPTION, "WS_CAPTION"},
        {WS_BORDER, WS_BORDER, "WS_BORDER"},
        {WS_SYSMENU, WS_SYSMENU, "WS_SYSMENU"},
    };
    static constexpr ValueName extendedStyle[] = {
        {WS_EX_TOPMOST, WS_EX_TOPMOST, "WS_EX_TOPMOST"},
        {WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE, "WS_EX_CLIENTEDGE"},
    };
    // A Whole mask makes the entry a choice: it holds only when the entire value equals it.
    static constexpr ValueName showCommand[] = {
        {Whole, SW_HIDE, "SW_HIDE"},
        {Whole, SW_SHOW, "SW_SHOW"},
        {Whole, SW_SHOWDEFAULT, "SW_SHOWDEFAULT"},
    };
    // Icon bits and button bits are masked separately. MB_OK has no bits, so it holds whenever no
    // button bit is set, and MB_ICONQUESTION alone prints as MB_ICONQUESTION|MB_OK.
    static constexpr ValueName messageBoxType[] = {
        {0xF0, MB_ICONHAND, "MB_ICONHAND"},
        {0xF0, MB_ICONQUESTION, "MB_ICONQUESTION"},
        {0xF0, MB_ICONEXCLAMATION, "MB_ICONEXCLAMATION"},
        {0xF0, MB_ICONINFORMATION, "MB_ICONINFORMATION"},
        {0x0F, MB_OK, "MB_OK"},
    };
    static constexpr ValueName penStyle[] = {
        {Whole, PS_SOLID, "PS_SOLID"},
        {Whole, PS_NULL, "PS_NULL"},
    };
    static constexpr ValueName backgroundMode[] = {
        {Whole, TRANSPARENT, "TRANSPARENT"},
        {Whole, OPAQUE, "OPAQUE"},
    };
    // The left, top, no-update default is all zero bits and prints as 0.
    static constexpr ValueName textAlign[] = {
        {TA_CENTER, TA_RIGHT, "TA_RIGHT"},         {TA_CENTER, TA_CENTER, "TA_CENTER"},
        {TA_BASELINE, TA_BOTTOM, "TA_BOTTOM"},     {TA_BASELINE, TA_BASELINE, "TA_BASELINE"},
        {TA_UPDATECP, TA_UPDATECP, "TA_UPDATECP"},
    };
    static constexpr ValueName fontWeight[] = {
        {Whole, FW_NORMAL, "FW_NORMAL"},
        {Whole, FW_BOLD, "FW_BOLD"},
    };
    static constexpr ValueName charset[] = {
        {Whole, ANSI_CHARSET, "ANSI_CHARSET"},
    };
    static constexpr ValueName outPrecision[] = {{Whole, OUT_DEFAULT_PRECIS, "OUT_DEFAULT_PRECIS"}};
    static constexpr ValueName clipPrecision[] = {
        {Whole, CLIP_DEFAULT_PRECIS, "CLIP_DEFAULT_PRECIS"}};
    static constexpr ValueName fontQuality[] = {
        {Whole, DEFAULT_QUALITY, "DEFAULT_QUALITY"},
        {Whole, ANTIALIASED_QUALITY, "ANTIALIASED_QUALITY"},
        {Whole, CLEARTYPE_QUALITY, "CLEARTYPE_QUALITY"},
    };
    // Pitch sits in the low two bits and family in the high nibble, so both can be named in one
    // value.
    static constexpr ValueName pitchAndFamily[] = {
        {0x03, DEFAULT_PITCH, "DEFAULT_PITCH"},
        {0xF0, FF_SWISS, "FF_SWISS"},
    };
    static constexpr ValueName comInit[] = {
        {COINIT_APARTMENTTHREADED, COINIT_APARTMENTTHREADED, "COINIT_APARTMENTTHREADED"}};
    static constexpr ValueName comContext[] = {
        {CLSCTX_INPROC_SERVER, CLSCTX_INPROC_SERVER, "CLSCTX_INPROC_SERVER"}};
    static constexpr ValueName keyEvent[] = {{KEYEVENTF_KEYUP, KEYEVENTF_KEYUP, "KEYEVENTF_KEYUP"}};
    // Stopping is the absence of both flags, so it comes last, when neither has been named.
    static constexpr ValueName flash[] = {
        {FLASHW_CAPTION, FLASHW_CAPTION, "FLASHW_CAPTION"},
        {FLASHW_TRAY, FLASHW_TRAY, "FLASHW_TRAY"},
        {Whole, FLASHW_STOP, "FLASHW_STOP"},
    };
    switch (kind) {
        case Names::WindowStyle:
            return windowStyle;
        case Names::ExtendedStyle:
            return extendedStyle;
        case Names::ShowCommand:
            return showCommand;
        case Names::MessageBoxType:
            return messageBoxType;
        case Names::PenStyle:
            return penStyle;
        case Names::BackgroundMode:
            return backgroundMode;
        case Names::TextAlign:
            return textAlign;
        case Names::FontWeight:
            return fontWeight;
        case Names::Charset:
            return charset;
        case Names::OutPrecision:
            return outPrecision;
        case Names::ClipPrecision:
            return clipPrecision;
        case Names::FontQuality:
            return fontQuality;
        case Names::PitchAndFamily:
            return pitchAndFamily;
        case Names::ComInit:
            return comInit;
        case Names::ComContext:
            return comContext;
        case Names::KeyEvent:
            return keyEvent;
        case Names::Flash:
            return flash;
    }
    return {};
}

}  // namespace

// Because WS_CAPTION contains WS_BORDER's bit, a captioned window prints WS_CAPTION, and the
// overlapping WS_BORDER entry is skipped. Choice tables cover every bit once a name holds, so they
// never add a remainder.
std::string Named(Names kind, std::uint32_t value) {
    if (!Enabled()) return {};
    std::string text;
    // Bits a name has already spoken for; a later name over any of them does not hold.
    std::uint32_t covered = 0;
    for (const ValueName& entry : NameTable(kind)) {
        if ((covered & entry.mask) != 0 || (value & entry.mask) != entry.value) continue;
        if (!text.empty()) text += '|';
        text += entry.name;
        covered |= entry.mask;
    }
    // No name held, so the value prints as plain decimal rather than hexadecimal.
    if (text.empty()) return std::to_string(value);
    const std::uint32_t rest = value & ~covered;
    if (rest != 0) {
        char number[16];
        std::snprintf(number, sizeof number, "|0x%X", rest);
        text += number;
    }
    return text;
}

std::string MessageName(UINT message) {
    if (!Enabled()) return {};
    // Built on the first call made while tracing; unknown messages fall through to four hex
    // digits, for example 0x1234.
    static const std::map<UINT, const char*> names = {
        {WM_NULL, "WM_NULL"},
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
        {WM_MBUTTONUP, "WM_MBUTTONUP"},
        {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
    };
    const auto found = names.find(message);
    if (found != names.end()) return found->second;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", message);
    return text;
}

// A slot is used even in live mode, so slots keep counting across switches of echo. In live mode
// the previous held entry is written without a result before the new one takes its place.
std::size_t Record(std::string entry) {
    TraceState& state = State();
    const std::size_t slot = state.nextSlot++;
    if (state.echo) {
        WriteHeld();
        state.held.emplace(slot, std::move(entry));
        // Keeps firstSlot at the end, so kept-mode indexing starts fresh if echo is turned off.
        state.firstSlot = state.nextSlot;
        return slot;
    }
    state.entries.push_back(std::move(entry));
    return slot;
}

// In live mode a result for the held entry completes it in place. Otherwise the held entry belongs
// to a nested call and is written first, and the result's entry is written again from written, or
// dropped if too old.
void SetResult(std::size_t slot, const std::string& result) {
    TraceState& state = State();
    if (state.echo) {
        if (state.held && state.held->first == slot) {
            state.held->second += "=" + result;
            WriteHeld();
            return;
        }
        // After the nested calls, which came before it.
        WriteHeld();
        for (const auto& [writtenSlot, entry] : state.written) {
            if (writtenSlot == slot) {
                WriteLine(entry + "=" + result);
                return;
            }
        }
        return;
    }
    auto& entries = state.entries;
    // The first test avoids an unsigned wrap in the subtraction. NoSlot passes it but fails the
    // size test, so results of untraced calls are ignored.
    if (slot < State().firstSlot || slot - State().firstSlot >= entries.size()) return;
    std::string& entry = entries[slot - State().firstSlot];
    entry += "=";
    entry += result;
}

}  // namespace standin::trace
