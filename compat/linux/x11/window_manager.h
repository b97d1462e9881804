// The X11 host's dealings with the window manager beyond showing a window: the fixed size put
// back whenever the manager imposes another, the stand-in's boxes typed as dialogs and kept above
// every other window of ours.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "x11/native.h"

namespace standin::x11 {

// A request about `native` to the window manager, as the desktop's conventions send it: a
// client message to the root window with up to four values.
void SendToWindowManager(Display* display, ::Window root, ::Window native, Atom message, long a,
                         long b, long c, long d = 0);

class WindowManager {
  public:
    WindowManager(Display* display, ::Window root);

    // Before the window is first shown: its fixed size in device pixels (edge included), for a
    // box the dialog type, which keeps a tiling manager from tiling it, and whether it stays
    // above other windows.
    void Created(::Window native, int width, int height, bool box, bool above);
    void Forget(::Window native);

    // The manager gave the window this size. Another than the fixed one is refused once: the
    // fullscreen and maximised states it may have added go, then the size is asked back. A
    // manager that insists (a tiling layout) is not asked again for the same size.
    void Configured(::Window native, int width, int height);
    // The window's fixed size is now this one (the desktop's scale changed), held from now on;
    // the caller asks for it.
    void FixedSizeChanged(::Window native, int width, int height);
    // What the manager's frame adds on each side of the window, as it tells it; none without
    // a frame or before the manager has said.
    struct Extents {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    Extents FrameExtents(::Window native);
    // A property of the window changed: states the manager added are dropped, and the above
    // state asked back if the manager dropped it with them.
    void PropertyChanged(::Window native, Atom property);

    // A box is about to be mapped, in answer to the user's input of `userTime`: the manager
    // weighs that time against the focused window's to decide whether the box takes the focus
    // and the top, or opens below.
    void BoxShowing(::Window native, ::Time userTime);
    // A box has been mapped: the open boxes go above our other windows, the newest on top.
    // (Only then: lifting them whenever the timer is activated would fight the window manager
    // over the focus.)
    void BoxMapped(::Window native);

  private:
    struct Fixed {
        int width = 0;
        int height = 0;
        bool above = false;
        // The last other size that was refused, so that an insisting manager is not fought.
        std::optional<std::pair<int, int>> refused;
    };

    void DropImposedStates(::Window native);
    void RaiseBoxes();
    void SendState(::Window native, long action, Atom first, Atom second);

    Display* display_;
    ::Window root_;
    Atom state_, above_, fullscreen_, maximizedVert_, maximizedHorz_, windowType_, dialogType_,
        restack_, userTime_, frameExtents_;
    std::map<::Window, Fixed> fixed_;
    // Open boxes, oldest first.
    std::vector<::Window> boxes_;
};

}  // namespace standin::x11
