// Between the program and its accessibility module (ovenbell-accessibility.so, which carries ATK
// and its AT-SPI bridge and is loaded only when the desktop's accessibility is on): what the
// module reads of the windows, and its part in the message loop's wait. No ATK, GLib or Win32
// header here: both sides include it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin::accessibility {

// One shown top-level window as a screen reader should find it.
struct WindowReading {
    std::uintptr_t id = 0;  // its handle
    std::string title;
    // A message box: a dialog holding its text and its OK button.
    bool dialog = false;
    // The box's text, or what the window shows, in words.
    std::string text;
    bool focused = false;
    // Since the last turn: what to say once, at once (empty: nothing), and whether the words
    // changed by the user's hand rather than by the clock.
    std::string announcement;
    bool wordsChangedByUser = false;
    // Grows each time its place on the screen changes (a move or a new size).
    std::uint32_t placeChanges = 0;
};

// The parts of a window that have a place on the screen.
enum class Part { Window, Client, BoxText, BoxButton };

// Where a part is, in the display's device pixels: its rectangle on the screen, and the
// top-left corner of its window there.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int windowX = 0;
    int windowY = 0;
};

// What the program offers the module; called on the UI thread only.
class Program {
  public:
    // The shown top-level windows, oldest first, with what happened since the last turn.
    virtual std::vector<WindowReading> Turn() = 0;
    // What the window shows, in words, now: asked whenever a reader asks.
    virtual std::string Words(std::uintptr_t id) = 0;
    // Where the part is now, asked of the display each time, since the window moves without
    // telling us; none when the window has no such part or no place.
    virtual std::optional<Place> Where(std::uintptr_t id, Part part) = 0;
    // A reader pressed the box's button.
    virtual void Press(std::uintptr_t id) = 0;

  protected:
    ~Program() = default;
};

class Module {
  public:
    virtual ~Module() = default;
    // At the start of each wait of the message loop: brings the accessible objects up to the
    // windows, then readies the module's main loop for the wait.
    virtual void Prepare() = 0;
    // One descriptor that is readable when the module's main loop has something to do, and the
    // milliseconds until it is due anyway (below 0: never).
    virtual int Descriptor() = 0;
    virtual int TimeoutMs() = 0;
    // Runs what is ready, without blocking.
    virtual void Process() = 0;
};

// The module's one exported function: starts the bridge on the accessibility bus (whose address
// is in the environment as AT_SPI_BUS_ADDRESS); null if it cannot.
using OpenModule = Module* (*)(Program& program);
inline constexpr const char* OpenModuleSymbol = "ovenbell_open_accessibility";
inline constexpr const char* ModuleFileName = "ovenbell-accessibility.so";

}  // namespace standin::accessibility
