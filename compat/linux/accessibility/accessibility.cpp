// Whether the desktop's accessibility is on, asked on the session bus with sd-bus as toolkits ask
// it (org.a11y.Status: IsEnabled or ScreenReaderEnabled), and the module that speaks AT-SPI,
// loaded with dlopen only then: without a reader, no ATK, GLib or bridge library is mapped.
// Nothing waits on the bus: the questions go out, the answers come in the message loop's turns.
#include "accessibility/accessibility.h"

#include <dlfcn.h>
#include <limits.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/module.h"
#include "bus_turns.h"
#include "host.h"
#include "message_box.h"
#include "window_system.h"
#include "x11/display_host.h"

namespace standin::accessibility {

namespace {

constexpr const char* BusName = "org.a11y.Bus";
constexpr const char* BusPath = "/org/a11y/bus";

bool TurnedOffByEnvironment() {
    const char* noBridge = std::getenv("NO_AT_BRIDGE");
    const char* gtk = std::getenv("GTK_A11Y");
    return (noBridge != nullptr && std::strcmp(noBridge, "1") == 0) ||
           (gtk != nullptr && std::strcmp(gtk, "none") == 0);
}

// The module: beside the program (a build tree), or in the install's folder for it.
void* LoadModule() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return nullptr;
    std::string folder(self, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + ModuleFileName, folder + OVENBELL_LIBDIR_FROM_BIN + "/" + ModuleFileName}) {
        if (access(candidate.c_str(), R_OK) != 0) continue;
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    }
    return nullptr;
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

// The questions to the session bus, on a connection of our own that is dropped once answered.
class StatusQuery final : public LoopWatch {
  public:
    explicit StatusQuery(Describer& describer) : windows_(describer) {}
    StatusQuery(const StatusQuery&) = delete;
    StatusQuery& operator=(const StatusQuery&) = delete;

    // Asked in the message loop's first wait, once the first frame is shown.
    void Prepare() override {
        if (asked_) return;
        asked_ = true;
        Ask();
    }

    void Ask() {
        if (sd_bus_open_user(&bus_) < 0) {
            Drop();
            return;
        }
        for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
            if (Call("org.freedesktop.DBus.Properties", "Get", property, OnStatus)) ++unanswered_;
        }
        if (unanswered_ == 0) Drop();
    }

    int Descriptor() override { return BusDescriptor(bus_); }
    short Events() override { return BusEvents(bus_); }
    // sd-bus gives up a question unanswered after its own timeout, which the next turn sees.
    std::optional<std::uint64_t> DueMs() override { return BusDueMs(bus_); }
    void Process() override {
        if (bus_ == nullptr) return;
        // A session bus that floods us gets a turn's share, as the launcher entry's does.
        const int result = ProcessBusTurn(bus_);
        if (bus_ != nullptr && (result < 0 || sd_bus_is_open(bus_) <= 0)) {
            Drop();
        } else if (bus_ != nullptr && !address_.empty() && sd_bus_is_ready(bus_) > 0) {
            // The accessibility bus has greeted us: it answers, so the bridge, whose own greeting
            // waits for the answer, will not wait long.
            Drop();
            Load();
        }
    }

  private:
    static int OnStatus(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& query = *static_cast<StatusQuery*>(self);
        int on = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "v", "b", &on) >= 0 && on != 0) {
            query.enabled_ = true;
        }
        if (--query.unanswered_ == 0) query.Answered();
        return 0;
    }

    static int OnAddress(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& query = *static_cast<StatusQuery*>(self);
        const char* address = nullptr;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr) {
            query.Greet(address);
        } else {
            query.Drop();
        }
        return 0;
    }

    void Answered() {
        if (!enabled_) {
            Drop();
            return;
        }
        // An address given by the session is used as it is.
        if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given) {
            Greet(given);
            return;
        }
        if (!Call(BusName, "GetAddress", nullptr, OnAddress)) Drop();
    }

    // Asks the desktop's accessibility bus launcher, where the session runs one, without
    // starting one to answer: a session that runs none has no reader to speak to.
    bool Call(const char* interface, const char* member, const char* property,
              sd_bus_message_handler_t answer) {
        sd_bus_message* message = nullptr;
        int result =
            sd_bus_message_new_method_call(bus_, &message, BusName, BusPath, interface, member);
        if (result >= 0 && property != nullptr) {
            result = sd_bus_message_append(message, "ss", "org.a11y.Status", property);
        }
        if (result >= 0) result = sd_bus_message_set_auto_start(message, 0);
        if (result >= 0) result = sd_bus_call_async(bus_, nullptr, message, answer, this, 0);
        sd_bus_message_unref(message);
        return result >= 0;
    }

    // The session bus is left for the accessibility bus, whose greeting is awaited in the loop's
    // turns before the module is loaded.
    void Greet(const std::string& address) {
        Drop();
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
            Drop();
            return;
        }
        address_ = address;
    }

    // The bridge reads the bus's address from the environment, so that it need not ask the
    // session bus again, and waiting, itself.
    void Load() {
        void* library = LoadModule();
        if (library == nullptr) return;
        const auto open = reinterpret_cast<OpenModule>(dlsym(library, OpenModuleSymbol));
        if (open == nullptr) return;
        const bool given = std::getenv("AT_SPI_BUS_ADDRESS") != nullptr;
        setenv("AT_SPI_BUS_ADDRESS", address_.c_str(), 1);
        module_ = open(windows_);
        if (!given) unsetenv("AT_SPI_BUS_ADDRESS");
        if (module_ == nullptr) return;
        moduleWatch_ = std::make_unique<ModuleWatch>(*module_);
        WatchInLoop(moduleWatch_.get());
    }

    // Closed without flushing: flushing waits for the bus. Dropped from within one of its own
    // callbacks, the connection lives on until sd-bus lets go of it.
    void Drop() { bus_ = sd_bus_close_unref(bus_); }

    WindowsForReaders windows_;
    sd_bus* bus_ = nullptr;
    bool asked_ = false;
    int unanswered_ = 0;
    // The accessibility bus's, once the session bus has told it.
    std::string address_;
    bool enabled_ = false;
    Module* module_ = nullptr;
    std::unique_ptr<ModuleWatch> moduleWatch_;
};

}  // namespace

void Start(Describer& describer) {
    if (TurnedOffByEnvironment()) return;
    static StatusQuery query(describer);
    WatchInLoop(&query);
}

}  // namespace standin::accessibility
