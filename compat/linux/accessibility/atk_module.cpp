// The accessibility module (ovenbell-accessibility.so): the program's windows as ATK objects,
// put on the desktop's accessibility bus by ATK's AT-SPI bridge (at-spi2-atk). The application
// holds a frame for the timer, with the timer's words and a live status for what is announced
// (and in it a notification that shows each announcement), and a dialog for each message box,
// with its text and its button; each but the status and its notification has its place on the
// screen. GLib's main context, where the bridge does its bus work, runs in the message loop's
// wait through one epoll descriptor.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <glib-object.h>
#include <glib.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "accessibility/module.h"

namespace {

using standin::accessibility::Part;
using standin::accessibility::Program;
using standin::accessibility::WindowReading;

constexpr const char* ApplicationName = "Ovenbell";

// What each object is, beside its GObject: the same for all kinds.
struct Node {
    AtkRole role = ATK_ROLE_UNKNOWN;
    std::string name;
    // Text nodes: their text, or, with a window, what the program says of it when asked.
    std::string text;
    std::uintptr_t wordsOf = 0;
    // Buttons: the box they close.
    std::uintptr_t closes = 0;
    // The window of which the node is a part with a place on the screen; 0: it has none.
    std::uintptr_t placeOf = 0;
    Part part = Part::Window;
    std::vector<AtkObject*> children;
    std::vector<AtkStateType> states;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Returned by pointer to ATK, so kept here until asked again.
    std::string shownName;
};

Program* program = nullptr;

// --- The object types -----------------------------------------------------------------------

struct OvenbellNode {
    AtkObject parent;
    Node* node;
};
struct OvenbellNodeClass {
    AtkObjectClass parent;
};

Node& NodeOf(gpointer object) {
    return *reinterpret_cast<OvenbellNode*>(object)->node;
}

// The text a text node shows now.
std::string TextOf(Node& node) {
    return node.wordsOf != 0 ? program->Words(node.wordsOf) : node.text;
}

G_DEFINE_TYPE(OvenbellNode, ovenbell_node, ATK_TYPE_OBJECT)

void ovenbell_node_init(OvenbellNode* self) {
    self->node = new Node();
}

void ovenbell_node_finalize(GObject* object) {
    Node* node = reinterpret_cast<OvenbellNode*>(object)->node;
    for (AtkObject* child : node->children) g_object_unref(child);
    delete node;
    G_OBJECT_CLASS(ovenbell_node_parent_class)->finalize(object);
}

const gchar* NodeName(AtkObject* object) {
    Node& node = NodeOf(object);
    node.shownName = node.wordsOf != 0 ? TextOf(node) : node.name;
    return node.shownName.c_str();
}

gint NodeChildCount(AtkObject* object) {
    return static_cast<gint>(NodeOf(object).children.size());
}

AtkObject* NodeChild(AtkObject* object, gint index) {
    const auto& children = NodeOf(object).children;
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}

gint NodeIndexInParent(AtkObject* object) {
    AtkObject* parent = atk_object_get_parent(object);
    if (parent == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(parent, ovenbell_node_get_type())) {
        return -1;
    }
    const auto& siblings = NodeOf(parent).children;
    const auto found = std::find(siblings.begin(), siblings.end(), object);
    return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

AtkRole NodeRole(AtkObject* object) {
    return NodeOf(object).role;
}

AtkStateSet* NodeStates(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    for (const AtkStateType state : NodeOf(object).states) atk_state_set_add_state(set, state);
    return set;
}

AtkAttributeSet* NodeAttributes(AtkObject* object) {
    AtkAttributeSet* set = nullptr;
    for (const auto& [name, value] : NodeOf(object).attributes) {
        auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
        attribute->name = g_strdup(name.c_str());
        attribute->value = g_strdup(value.c_str());
        set = g_slist_append(set, attribute);
    }
    return set;
}

void ovenbell_node_class_init(OvenbellNodeClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = ovenbell_node_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = NodeName;
    atk->get_n_children = NodeChildCount;
    atk->ref_child = NodeChild;
    atk->get_index_in_parent = NodeIndexInParent;
    atk->get_role = NodeRole;
    atk->ref_state_set = NodeStates;
    atk->get_attributes = NodeAttributes;
}

// Where a node is, asked of the program each time; -1 all round for a node with no place, as
// ATK has it. Children's parents are their windows; a window's, the application, has no place.
void NodeExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coordinates) {
    *x = *y = *width = *height = -1;
    const Node& node = NodeOf(component);
    if (node.placeOf == 0) return;
    const auto place = program->Where(node.placeOf, node.part);
    if (!place) return;
    const bool fromWindow =
        coordinates == ATK_XY_WINDOW || (coordinates == ATK_XY_PARENT && node.part != Part::Window);
    *x = fromWindow ? place->x - place->windowX : place->x;
    *y = fromWindow ? place->y - place->windowY : place->y;
    *width = place->width;
    *height = place->height;
}

AtkLayer NodeLayer(AtkComponent* component) {
    return NodeOf(component).part == Part::Window && NodeOf(component).placeOf != 0
               ? ATK_LAYER_WINDOW
               : ATK_LAYER_WIDGET;
}

// ATK's own contains and ref_accessible_at_point work from the extents.
void ovenbell_component_init(AtkComponentIface* iface) {
    iface->get_extents = NodeExtents;
    iface->get_layer = NodeLayer;
}

// Frames and dialogs: the window signals (create, activate, ...) are AtkWindow's.
struct OvenbellWindow {
    OvenbellNode parent;
};
struct OvenbellWindowClass {
    OvenbellNodeClass parent;
};
void ovenbell_window_window_init(AtkWindowIface*) {}
G_DEFINE_TYPE_WITH_CODE(OvenbellWindow, ovenbell_window, ovenbell_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, ovenbell_window_window_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ovenbell_component_init))
void ovenbell_window_init(OvenbellWindow*) {}
void ovenbell_window_class_init(OvenbellWindowClass*) {}

// Texts: the timer's words, the status, a box's text.
struct OvenbellText {
    OvenbellNode parent;
};
struct OvenbellTextClass {
    OvenbellNodeClass parent;
};

gchar* TextRange(AtkText* text, gint start, gint end) {
    const std::string shown = TextOf(NodeOf(text));
    const auto length = static_cast<gint>(g_utf8_strlen(shown.c_str(), -1));
    if (end < 0 || end > length) end = length;
    if (start < 0) start = 0;
    if (start >= end) return g_strdup("");
    return g_utf8_substring(shown.c_str(), start, end);
}

gint TextLength(AtkText* text) {
    return static_cast<gint>(g_utf8_strlen(TextOf(NodeOf(text)).c_str(), -1));
}

gunichar TextCharacter(AtkText* text, gint offset) {
    const std::string shown = TextOf(NodeOf(text));
    if (offset < 0 || offset >= g_utf8_strlen(shown.c_str(), -1)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(shown.c_str(), offset));
}

gint TextCaret(AtkText*) {
    return 0;
}

// A character, or else the whole text: each text is one short line, one sentence.
gchar* TextPiece(AtkText* text, gint offset, bool character, gint* start, gint* end) {
    const gint length = TextLength(text);
    if (character) {
        *start = std::clamp(offset, 0, length);
        *end = std::min(*start + 1, length);
    } else {
        *start = 0;
        *end = length;
    }
    return TextRange(text, *start, *end);
}

gchar* TextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return TextPiece(text, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gchar* StringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                      gint* end) {
    return TextPiece(text, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

void ovenbell_text_text_init(AtkTextIface* iface) {
    iface->get_text = TextRange;
    iface->get_character_count = TextLength;
    iface->get_character_at_offset = TextCharacter;
    iface->get_caret_offset = TextCaret;
    iface->get_text_at_offset = TextAtOffset;
    iface->get_string_at_offset = StringAtOffset;
}
G_DEFINE_TYPE_WITH_CODE(OvenbellText, ovenbell_text, ovenbell_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, ovenbell_text_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ovenbell_component_init))
void ovenbell_text_init(OvenbellText*) {}
void ovenbell_text_class_init(OvenbellTextClass*) {}

// A box's OK button, which a reader can press.
struct OvenbellButton {
    OvenbellNode parent;
};
struct OvenbellButtonClass {
    OvenbellNodeClass parent;
};

gboolean ButtonPress(AtkAction* action, gint index) {
    if (index != 0) return FALSE;
    program->Press(NodeOf(action).closes);
    return TRUE;
}
gint ButtonActionCount(AtkAction*) {
    return 1;
}
const gchar* ButtonActionName(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}
void ovenbell_button_action_init(AtkActionIface* iface) {
    iface->do_action = ButtonPress;
    iface->get_n_actions = ButtonActionCount;
    iface->get_name = ButtonActionName;
}
G_DEFINE_TYPE_WITH_CODE(OvenbellButton, ovenbell_button, ovenbell_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ovenbell_button_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ovenbell_component_init))
void ovenbell_button_init(OvenbellButton*) {}
void ovenbell_button_class_init(OvenbellButtonClass*) {}

// --- The tree ---------------------------------------------------------------------------------

AtkObject* root = nullptr;

// A part of the window `of` (0: none) with its place on the screen.
void Place(AtkObject* object, std::uintptr_t of, Part part) {
    NodeOf(object).placeOf = of;
    NodeOf(object).part = part;
}

AtkObject* MakeNode(GType type, AtkRole role, const std::string& name, AtkObject* parent) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    Node& node = NodeOf(object);
    node.role = role;
    node.name = name;
    node.states = {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING};
    if (parent != nullptr) {
        atk_object_set_parent(object, parent);
        NodeOf(parent).children.push_back(object);
    }
    return object;
}

void SetState(AtkObject* object, AtkStateType state, bool on) {
    auto& states = NodeOf(object).states;
    const bool had = std::find(states.begin(), states.end(), state) != states.end();
    if (had == on) return;
    if (on) {
        states.push_back(state);
    } else {
        std::erase(states, state);
    }
    atk_object_notify_state_change(object, state, on ? TRUE : FALSE);
}

// One top-level window's objects.
struct WindowObjects {
    AtkObject* window = nullptr;
    // What has the focus inside it when the window has it: the timer's words, a box's button.
    AtkObject* focus = nullptr;
    // Where announcements go; none in a box.
    AtkObject* status = nullptr;
    AtkObject* notification = nullptr;
    bool focused = false;
    // The window's place changes when it was last told; a new window has not moved.
    std::uint32_t placeChanges = 0;
};

std::map<std::uintptr_t, WindowObjects> windows;

WindowObjects MakeWindow(const WindowReading& reading) {
    WindowObjects made;
    made.placeChanges = reading.placeChanges;
    made.window = MakeNode(ovenbell_window_get_type(),
                           reading.dialog ? ATK_ROLE_DIALOG : ATK_ROLE_FRAME, reading.title, root);
    Place(made.window, reading.id, Part::Window);
    if (reading.dialog) {
        AtkObject* text =
            MakeNode(ovenbell_text_get_type(), ATK_ROLE_LABEL, reading.text, made.window);
        NodeOf(text).text = reading.text;
        Place(text, reading.id, Part::BoxText);
        made.focus = MakeNode(ovenbell_button_get_type(), ATK_ROLE_PUSH_BUTTON, "OK", made.window);
        Place(made.focus, reading.id, Part::BoxButton);
        NodeOf(made.focus).closes = reading.id;
        NodeOf(made.focus).states.push_back(ATK_STATE_FOCUSABLE);
    } else {
        // The countdown's every second is no event: a reader reads the words when the window
        // gets the focus or when asked, so they are a snapshot that clients must not cache.
        made.focus = MakeNode(ovenbell_text_get_type(), ATK_ROLE_TIMER, "", made.window);
        Node& timer = NodeOf(made.focus);
        timer.wordsOf = reading.id;
        Place(made.focus, reading.id, Part::Client);
        timer.states.push_back(ATK_STATE_FOCUSABLE);
        timer.states.push_back(ATK_STATE_TRANSIENT);
        timer.attributes = {{"live", "off"}};
        // Starts, stops and the expiry, each said once.
        made.status = MakeNode(ovenbell_text_get_type(), ATK_ROLE_STATUSBAR, "", made.window);
        NodeOf(made.status).attributes = {
            {"live", "assertive"}, {"container-live", "assertive"}, {"atomic", "true"}};
        // Readers that follow no live region outside a web page (Orca 43, say) speak a
        // notification each time it shows, whichever window has the focus.
        made.notification =
            MakeNode(ovenbell_node_get_type(), ATK_ROLE_NOTIFICATION, "", made.status);
        std::erase(NodeOf(made.notification).states, ATK_STATE_SHOWING);
    }
    return made;
}

void Announce(const WindowObjects& objects, const std::string& announcement) {
    AtkObject* status = objects.status;
    Node& node = NodeOf(status);
    const std::string old = node.text;
    node.text = announcement;
    if (!old.empty()) {
        g_signal_emit_by_name(status, "text-remove", 0,
                              static_cast<gint>(g_utf8_strlen(old.c_str(), -1)), old.c_str());
    }
    g_signal_emit_by_name(status, "text-insert", 0,
                          static_cast<gint>(g_utf8_strlen(announcement.c_str(), -1)),
                          announcement.c_str());
    // Hidden, renamed (readers keep names until told), shown again.
    SetState(objects.notification, ATK_STATE_SHOWING, false);
    NodeOf(objects.notification).name = announcement;
    g_object_notify(G_OBJECT(objects.notification), "accessible-name");
    SetState(objects.notification, ATK_STATE_SHOWING, true);
}

void Focus(WindowObjects& objects, bool focused) {
    if (objects.focused == focused) return;
    objects.focused = focused;
    if (focused) {
        SetState(objects.window, ATK_STATE_ACTIVE, true);
        g_signal_emit_by_name(objects.window, "activate");
        SetState(objects.focus, ATK_STATE_FOCUSED, true);
    } else {
        SetState(objects.focus, ATK_STATE_FOCUSED, false);
        SetState(objects.window, ATK_STATE_ACTIVE, false);
        g_signal_emit_by_name(objects.window, "deactivate");
    }
}

// A window that moved or changed its size tells where it is now, as a toolkit's windows do, so
// that a magnifier or a reader's review that keeps places follows it.
void TellPlace(const WindowObjects& objects, std::uintptr_t id) {
    const auto place = program->Where(id, Part::Window);
    if (!place) return;
    AtkRectangle bounds{place->x, place->y, place->width, place->height};
    g_signal_emit_by_name(objects.window, "bounds-changed", &bounds);
}

// Brings the tree up to the windows: new ones added, gone ones removed, focus moved, news told.
void Sync(const std::vector<WindowReading>& readings) {
    Node& top = NodeOf(root);
    for (auto it = windows.begin(); it != windows.end();) {
        const bool shown = std::any_of(readings.begin(), readings.end(),
                                       [&](const WindowReading& r) { return r.id == it->first; });
        if (shown) {
            ++it;
            continue;
        }
        Focus(it->second, false);
        AtkObject* window = it->second.window;
        const auto index = std::find(top.children.begin(), top.children.end(), window);
        const auto position = static_cast<guint>(index - top.children.begin());
        top.children.erase(index);
        g_signal_emit_by_name(root, "children-changed::remove", position, window);
        g_signal_emit_by_name(window, "destroy");
        g_object_unref(window);
        it = windows.erase(it);
    }
    for (const WindowReading& reading : readings) {
        auto found = windows.find(reading.id);
        if (found == windows.end()) {
            found = windows.emplace(reading.id, MakeWindow(reading)).first;
            AtkObject* window = found->second.window;
            g_signal_emit_by_name(root, "children-changed::add",
                                  static_cast<guint>(top.children.size() - 1), window);
            g_signal_emit_by_name(window, "create");
        }
        WindowObjects& objects = found->second;
        if (objects.placeChanges != reading.placeChanges) {
            objects.placeChanges = reading.placeChanges;
            TellPlace(objects, reading.id);
        }
        if (!reading.focused) Focus(objects, false);
    }
    // Focus is lost before it is gained, so that a reader hears the windows in that order.
    for (const WindowReading& reading : readings) {
        WindowObjects& objects = windows[reading.id];
        if (reading.focused) Focus(objects, true);
        if (reading.wordsChangedByUser && objects.focus != nullptr) {
            g_object_notify(G_OBJECT(objects.focus), "accessible-name");
        }
        if (!reading.announcement.empty() && objects.status != nullptr) {
            Announce(objects, reading.announcement);
        }
    }
}

// --- ATK's hooks for the toolkit --------------------------------------------------------------

AtkObject* Root() {
    return root;
}
const gchar* ToolkitName() {
    return ApplicationName;
}
const gchar* ToolkitVersion() {
    return OVENBELL_VERSION;
}

// --- The bridge's first words ------------------------------------------------------------------

// The bridge drops every event until the registry has told it which are listened to, which it
// asks once the registry has answered its registration (sent in the main context's first
// dispatch); a window that had the focus before that would never be told. The registry answers
// in turn on the bridge's connection, so once two round trips of our own to it, the second sent
// after the first came back, are back, the bridge has its answers.
class BridgeListening {
  public:
    bool Ready() const { return ready_; }

    void Dispatched() {
        if (sent_ == 0) Ping();
    }

  private:
    void Ping() {
        ++sent_;
        DBusConnection* bus = atspi_get_a11y_bus();
        DBusMessage* ping =
            dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                         "org.freedesktop.DBus.Peer", "Ping");
        DBusPendingCall* pending = nullptr;
        if (bus != nullptr && ping != nullptr) {
            dbus_connection_send_with_reply(bus, ping, &pending, 5000);
        }
        if (ping != nullptr) dbus_message_unref(ping);
        // A registry that is not there, or does not answer in time, holds nothing up.
        if (pending == nullptr) {
            ready_ = true;
        } else if (!dbus_pending_call_set_notify(pending, Answered, this, nullptr)) {
            dbus_pending_call_unref(pending);
            ready_ = true;
        }
    }

    static void Answered(DBusPendingCall* pending, void* self) {
        dbus_pending_call_unref(pending);
        auto* listening = static_cast<BridgeListening*>(self);
        if (listening->sent_ < 2) {
            listening->Ping();
        } else {
            listening->ready_ = true;
        }
    }

    int sent_ = 0;
    bool ready_ = false;
};

// --- GLib's main context in the message loop's wait ----------------------------------------------

class AtkModule final : public standin::accessibility::Module {
  public:
    AtkModule() : context_(g_main_context_default()), epoll_(epoll_create1(EPOLL_CLOEXEC)) {
        g_main_context_acquire(context_);
    }
    ~AtkModule() override {
        if (epoll_ >= 0) close(epoll_);
    }
    AtkModule(const AtkModule&) = delete;
    AtkModule& operator=(const AtkModule&) = delete;

    bool Usable() const { return epoll_ >= 0; }

    void Prepare() override {
        if (listening_.Ready()) Sync(program->Turn());
        g_main_context_prepare(context_, &priority_);
        gint count = 0;
        while ((count = g_main_context_query(context_, priority_, &timeout_, fds_.data(),
                                             static_cast<gint>(fds_.size()))) >
               static_cast<gint>(fds_.size())) {
            fds_.resize(static_cast<std::size_t>(count));
        }
        used_ = static_cast<std::size_t>(count);
        Watch();
    }

    int Descriptor() override { return epoll_; }
    int TimeoutMs() override { return timeout_; }

    void Process() override {
        epoll_event ready[16];
        const int count = epoll_wait(epoll_, ready, 16, 0);
        for (std::size_t i = 0; i < used_; ++i) fds_[i].revents = 0;
        for (int i = 0; i < count; ++i) {
            for (std::size_t j = 0; j < used_; ++j) {
                if (fds_[j].fd != ready[i].data.fd) continue;
                fds_[j].revents = static_cast<gushort>(
                    ready[i].events & (fds_[j].events | G_IO_ERR | G_IO_HUP | G_IO_NVAL));
            }
        }
        if (g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(used_))) {
            g_main_context_dispatch(context_);
            listening_.Dispatched();
        }
    }

  private:
    // The epoll set follows the descriptors GLib asks for, each with all the events asked for
    // it (a descriptor may be listed more than once).
    void Watch() {
        std::map<int, std::uint32_t> wanted;
        for (std::size_t i = 0; i < used_; ++i) wanted[fds_[i].fd] |= fds_[i].events;
        for (const auto& [fd, events] : watched_) {
            if (!wanted.contains(fd)) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        }
        for (const auto& [fd, events] : wanted) {
            epoll_event event{};
            event.events = events;
            event.data.fd = fd;
            const auto old = watched_.find(fd);
            if (old == watched_.end()) {
                epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
            } else if (old->second != events) {
                epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
            }
        }
        watched_ = std::move(wanted);
    }

    BridgeListening listening_;
    GMainContext* context_;
    int epoll_;
    gint priority_ = 0;
    gint timeout_ = -1;
    std::vector<GPollFD> fds_ = std::vector<GPollFD>(8);
    std::size_t used_ = 0;
    std::map<int, std::uint32_t> watched_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) standin::accessibility::Module*
ovenbell_open_accessibility(Program& windowsProgram) {
    static_assert(
        std::is_same_v<decltype(&ovenbell_open_accessibility), standin::accessibility::OpenModule>);
    program = &windowsProgram;
    auto* module = new AtkModule();
    if (!module->Usable()) {
        delete module;
        return nullptr;
    }
    g_set_application_name(ApplicationName);
    root = MakeNode(ovenbell_node_get_type(), ATK_ROLE_APPLICATION, ApplicationName, nullptr);
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        // Kept: the bridge may hold on to what it set up before it failed.
        return nullptr;
    }
    return module;
}
