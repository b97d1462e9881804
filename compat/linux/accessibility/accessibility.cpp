// The module that speaks AT-SPI, loaded with dlopen only once the session bus says the desktop's
// accessibility is on: without a reader, no ATK, GLib or bridge library is mapped.
#include "accessibility/accessibility.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/module.h"
#include "host.h"
#include "message_box.h"
#include "program_modules.h"
#include "window_system.h"
#include "x11/display_host.h"

namespace standin::accessibility {

namespace {

bool TurnedOffByEnvironment() {
    const char* noBridge = std::getenv("NO_AT_BRIDGE");
    const char* gtk = std::getenv("GTK_A11Y");
    return (noBridge != nullptr && std::strcmp(noBridge, "1") == 0) ||
           (gtk != nullptr && std::strcmp(gtk, "none") == 0);
}

// The windows as the module reads them: the stand-in's windows, boxes and focus, with the
// program's words for its own.
class WindowsForReaders final : public Program {
  public:
    explicit WindowsForReaders(Describer& describer) : describer_(describer) {}

    std::vector<WindowReading> Turn() override {
        const std::vector<OpenBox> boxes = OpenMessageBoxes();
        const HWND focused = FocusedWindow();
        std::vector<WindowReading> windows;
        for (Window* window : AllWindows()) {
            if (!window->visible || window->destroying || window->native == nullptr) continue;
            WindowReading reading;
            reading.id = reinterpret_cast<std::uintptr_t>(window->handle);
            reading.placeChanges = window->placeChanges;
            reading.title = window->title;
            reading.focused = window->handle == focused;
            for (const OpenBox& box : boxes) {
                if (box.window != window->handle) continue;
                reading.dialog = true;
                reading.text = box.text;
            }
            if (!reading.dialog) {
                reading.text = describer_.Words(window->handle);
                const WindowNews news = describer_.News(window->handle);
                reading.announcement = news.announcement;
                reading.wordsChangedByUser = news.wordsChangedByUser;
            }
            windows.push_back(std::move(reading));
        }
        return windows;
    }

    std::string Words(std::uintptr_t id) override {
        const HWND handle = reinterpret_cast<HWND>(id);
        for (const OpenBox& box : OpenMessageBoxes()) {
            if (box.window == handle) return box.text;
        }
        return FindWindow(handle) != nullptr ? describer_.Words(handle) : std::string();
    }

    std::optional<Place> Where(std::uintptr_t id, Part part) override {
        const HWND handle = reinterpret_cast<HWND>(id);
        const Window* window = FindWindow(handle);
        if (window == nullptr) return std::nullopt;
        // A box's parts are laid out in the program's pixels, from its client area's corner.
        std::optional<RECT> inClient;
        if (part == Part::BoxText || part == Part::BoxButton) {
            for (const OpenBox& box : OpenMessageBoxes()) {
                if (box.window == handle) {
                    inClient = part == Part::BoxText ? box.textArea : box.button;
                }
            }
            if (!inClient) return std::nullopt;
        }
        const std::optional<OnScreen> onScreen = WindowOnScreen(handle);
        if (!onScreen) return std::nullopt;
        // A frame or dialog covers its decorations too, as the toolkits' and the platform's do;
        // places in it count from its client area, the X window.
        RECT rect = part == Part::Window ? onScreen->frame : onScreen->client;
        if (inClient) {
            const double scale = window->scale;
            rect = RECT{rect.left + DevicePixels(inClient->left, scale),
                        rect.top + DevicePixels(inClient->top, scale),
                        rect.left + DevicePixels(inClient->right, scale),
                        rect.top + DevicePixels(inClient->bottom, scale)};
        }
        return Place{rect.left,
                     rect.top,
                     rect.right - rect.left,
                     rect.bottom - rect.top,
                     onScreen->window.left,
                     onScreen->window.top};
    }

    void Press(std::uintptr_t id) override {
        const HWND handle = reinterpret_cast<HWND>(id);
        if (FindWindow(handle) != nullptr) Post(handle, WM_CLOSE, 0, 0);
    }

  private:
    Describer& describer_;
};

// The module's main loop in the message loop's wait.
class ModuleWatch final : public LoopWatch {
  public:
    explicit ModuleWatch(Module& module) : module_(module) {}
    void Prepare() override { module_.Prepare(); }
    int Descriptor() override { return module_.Descriptor(); }
    short Events() override { return POLLIN; }
    std::optional<std::uint64_t> DueMs() override {
        const int timeout = module_.TimeoutMs();
        if (timeout < 0) return std::nullopt;
        return CurrentHost().NowMs() + static_cast<std::uint64_t>(timeout);
    }
    void Process() override { module_.Process(); }

  private:
    Module& module_;
};

// Loads the module once the accessibility bus has greeted us.
class ModuleLoader final : public session_bus::AccessibilityAnswer {
  public:
    explicit ModuleLoader(Describer& describer) : windows_(describer) {}

    // The bridge reads the bus's address from the environment, so that it need not ask the
    // session bus again, and waiting, itself.
    void AccessibilityBusReady(const std::string& address) override {
        if (module_ != nullptr) return;
        const auto open = ProgramModuleEntry<OpenModule>(ModuleFileName, OpenModuleSymbol);
        if (open == nullptr) return;
        const bool given = std::getenv("AT_SPI_BUS_ADDRESS") != nullptr;
        setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
        module_ = open(windows_);
        if (!given) unsetenv("AT_SPI_BUS_ADDRESS");
        if (module_ == nullptr) return;
        moduleWatch_ = std::make_unique<ModuleWatch>(*module_);
        WatchInLoop(moduleWatch_.get());
    }

  private:
    WindowsForReaders windows_;
    Module* module_ = nullptr;
    std::unique_ptr<ModuleWatch> moduleWatch_;
};

}  // namespace

session_bus::AccessibilityAnswer* Start(Describer& describer) {
    if (TurnedOffByEnvironment()) return nullptr;
    static ModuleLoader loader(describer);
    return &loader;
}

}  // namespace standin::accessibility
