/*
 * Talks to the test X server as a separate Xlib client. It reads the window manager's EWMH
 * properties into WindowInfo records, sends the manager client messages to activate, close or move
 * windows, reads and owns selections, grabs screen pixels, pings windows and counts keyboard
 * bells. An XSession holds one connection and a 1x1 window of its own that receives selection
 * conversions. Each selection it owns is served by an Owner with its own connection and thread, so
 * requests get answers while the test thread waits. A BellCounter keeps its own connection for XKB
 * bell events. installErrorHandler runs before either of these connects, so X errors are ignored
 * process-wide.
 */
#include "XSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "DesktopWaiting.h"

namespace Desktop {

namespace {

// A window that went away between two requests is no reason to end the test program.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// call_once makes XInitThreads the first Xlib call of the process, which Owner threads need to
// share Xlib safely, and installs the process-wide handler once no matter how many sessions or
// counters connect.
void installErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(ignoreErrors);
    });
}

using Clock = std::chrono::steady_clock;

// Waits for an event that `match` accepts, dropping the others; false after the time. The
// test's own event loop runs meanwhile when `pumping` (a window of this process may be the
// one that must answer).
template <typename Match>
bool waitForEvent(Display* x, double seconds, XEvent* event, Match match, bool pumping = false) {
    // Queued events are taken first; only once the queue is empty does it poll the connection, for
    // at most 50 ms, or 5 ms when pumping so the test's own events keep flowing.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        while (XPending(x)) {
            XNextEvent(x, event);
            if (match(*event)) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A deadline already passed ends the wait even when the time given was zero or negative,
        // after the queue has been checked once.
        if (left <= 0) return false;
        pollfd waiting{ConnectionNumber(x), POLLIN, 0};
        ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, pumping ? 5 : 50)));
        if (pumping) runEventPump();
    }
}

// An atom the server does not know gives an empty name rather than a null pointer.
std::string atomName(Display* x, Atom atom) {
    char* name = XGetAtomName(x, atom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
}

}  // namespace

// Written in X geometry form: width 800, height 600 at 10,20 gives "800x600+10+20".
std::string Rect::toString() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

bool WindowInfo::hasState(const std::string& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The owner of one selection: a connection and a thread of its own that answer requests for
// the text until another program takes the selection.
class XSession::Owner {
  public:
    // When the display cannot be opened, nothing is owned and no thread starts; the destructor
    // then has nothing to join or close.
    Owner(const std::string& displayName, Selection selection, std::string text)
        : m_text(std::move(text)) {
        m_display = XOpenDisplay(displayName.c_str());
        if (!m_display) return;
        m_selection = XInternAtom(
            m_display, selection == Selection::clipboard ? "CLIPBOARD" : "PRIMARY", False);
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        // A timestamp of our own: a property change answers with the server's time.
        XSelectInput(m_display, m_window, PropertyChangeMask);
        const Atom stamp = XInternAtom(m_display, "NUMBERA_TEST_STAMP", False);
        // A zero-length property write exists only to produce a PropertyNotify carrying the
        // server's time, which the claim of the selection then uses; after 2 s without one it
        // falls back to CurrentTime.
        XChangeProperty(m_display, m_window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent event;
        Time time = CurrentTime;
        if (waitForEvent(m_display, 2, &event,
                         [&](const XEvent& e) { return e.type == PropertyNotify; }))
            time = event.xproperty.time;
        XSetSelectionOwner(m_display, m_selection, m_window, time);
        // XSync makes the ownership take effect before the constructor returns, so a read that
        // follows finds this owner.
        XSync(m_display, False);
        // The thread starts last, once every member it reads has been set.
        m_thread = std::thread([this] { serve(); });
    }

    // serve() checks m_stop at least every 0.05 s, so the join returns soon; the display is closed
    // only after the thread that uses it has ended.
    ~Owner() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display) XCloseDisplay(m_display);
    }

  private:
    void serve() {
        const Atom targets = XInternAtom(m_display, "TARGETS", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        const Atom plain = XInternAtom(m_display, "text/plain;charset=utf-8", False);
        const Atom text = XInternAtom(m_display, "TEXT", False);
        while (!m_stop) {
            XEvent event;
            if (!waitForEvent(m_display, 0.05, &event, [](const XEvent& e) {
                    return e.type == SelectionRequest || e.type == SelectionClear;
                }))
                continue;
            // Another client took the selection: the thread ends, and the connection stays open
            // until the destructor.
            if (event.type == SelectionClear) return;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            // A requestor that names no property gets its answer in a property named after the
            // target.
            reply.property = request.property ? request.property : request.target;
            // TARGETS is answered with the five offered atoms as a 32-bit list.
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8, plain, text, XA_STRING};
                XChangeProperty(m_display, request.requestor, reply.property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(offered),
                                5);
            } else if (request.target == utf8 || request.target == plain ||
                       request.target == text || request.target == XA_STRING) {
                // The text is sent unchanged for each text target, and a TEXT request is typed as
                // UTF8_STRING.
                XChangeProperty(m_display, request.requestor, reply.property,
                                request.target == text ? utf8 : request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data()),
                                static_cast<int>(m_text.size()));
            } else {
                // An unknown target gets a reply with property None, which tells the requestor the
                // conversion was refused.
                reply.property = None;
            }
            XSendEvent(m_display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            XFlush(m_display);
        }
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_selection = 0;
    std::string m_text;
    // Atomic because the test thread sets it while the serve thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

XSession::XSession(const std::string& displayName) {
    installErrorHandler();
    // An empty name passes nullptr, so Xlib falls back to the DISPLAY variable.
    m_display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!m_display) return;
    // This 1x1 window is the requestor for selection conversions; its property changes are what
    // INCR transfers announce.
    m_own = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_own, PropertyChangeMask);
    // Pongs come back to the root window with the structure-notify mask.
    XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask);
    XSync(m_display, False);
}

XSession::~XSession() {
    // Owners go first, so their threads are joined while the process's Xlib state is still in use
    // by this connection.
    for (auto& owner : m_owners) owner.reset();
    if (m_display) XCloseDisplay(m_display);
}

int XSession::screenWidth() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }

int XSession::screenHeight() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

unsigned long XSession::atom(const char* name) const { return XInternAtom(m_display, name, False); }

std::optional<std::string> XSession::property(WindowId window, const char* name,
                                              unsigned long type) const {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length argument counts 32-bit units, so up to 1<<24 of them (64 MiB) are read in one
    // request; actual None means the property is absent.
    if (XGetWindowProperty(m_display, window, atom(name), 0, 1 << 24, False,
                           type ? type : AnyPropertyType, &actual, &format, &count, &after,
                           &data) != Success ||
        actual == None) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Format-32 items arrive as C longs, so each takes sizeof(long) bytes: four items are 32 bytes
    // on a 64-bit system.
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    std::string bytes(reinterpret_cast<const char*>(data), count * unit);
    XFree(data);
    return bytes;
}

std::vector<unsigned long> XSession::cardinals(WindowId window, const char* name) const {
    std::vector<unsigned long> values;
    const auto bytes = property(window, name);
    if (!bytes) return values;
    // The bytes are read back as longs, and a trailing partial long is dropped.
    values.resize(bytes->size() / sizeof(long));
    if (!values.empty()) std::memcpy(values.data(), bytes->data(), values.size() * sizeof(long));
    return values;
}

std::optional<WindowInfo> XSession::window(WindowId id) const {
    XWindowAttributes attributes;
    // A window that has gone fails here, and the ignored error turns into an empty answer.
    if (!XGetWindowAttributes(m_display, id, &attributes)) return std::nullopt;
    WindowInfo info;
    info.id = id;
    info.viewable = attributes.map_state == IsViewable;
    // The UTF-8 EWMH title is preferred, and WM_NAME is used only when that is missing.
    if (auto name = property(id, "_NET_WM_NAME", atom("UTF8_STRING")))
        info.title = *name;
    else if (auto old = property(id, "WM_NAME"))
        info.title = *old;
    Window child;
    int x = 0, y = 0;
    // Translating (0,0) to root coordinates gives the client area's top-left on the screen,
    // whatever frame the manager wraps around it.
    XTranslateCoordinates(m_display, id, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    info.client = {x, y, attributes.width, attributes.height};
    info.frame = info.client;
    const auto extents = cardinals(id, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    if (extents.size() == 4) {
        // The frame grows by the extents: a client at 100,80 sized 400x300 with extents 2,2,30,2
        // has a frame at 98,50 sized 404x334.
        info.frame = {x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                      attributes.width + static_cast<int>(extents[0] + extents[1]),
                      attributes.height + static_cast<int>(extents[2] + extents[3])};
    }
    if (const auto pid = cardinals(id, "_NET_WM_PID"); !pid.empty())
        info.pid = static_cast<pid_t>(pid[0]);
    for (unsigned long state : cardinals(id, "_NET_WM_STATE")) {
        std::string name = atomName(m_display, state);
        // The 14-character prefix is cut, so _NET_WM_STATE_MAXIMIZED_VERT is stored as
        // MAXIMIZED_VERT.
        if (name.rfind("_NET_WM_STATE_", 0) == 0) name = name.substr(14);
        info.states.push_back(name);
    }
    if (const auto types = cardinals(id, "_NET_WM_WINDOW_TYPE"); !types.empty()) {
        // Only the first, most preferred type is kept, without its 20-character prefix, e.g.
        // DIALOG.
        info.type = atomName(m_display, types[0]);
        if (info.type.rfind("_NET_WM_WINDOW_TYPE_", 0) == 0) info.type = info.type.substr(20);
    }
    Window transient = 0;
    if (XGetTransientForHint(m_display, id, &transient)) info.transientFor = transient;
    // flags, functions, decorations, input mode, status; the functions count when flag 1 is set.
    const auto motif = cardinals(id, "_MOTIF_WM_HINTS");
    // With fewer than two values, or flag bit 1 clear, the window counts as allowing every
    // function.
    info.motifFunctions = motif.size() >= 2 && (motif[0] & 1) ? motif[1] : MotifAll;
    return info;
}

std::vector<WindowInfo> XSession::windows() const {
    std::vector<WindowInfo> list;
    // The manager's stacking list gives managed windows bottom to top; any that vanish between the
    // list and the lookup are skipped.
    for (unsigned long id : cardinals(DefaultRootWindow(m_display), "_NET_CLIENT_LIST_STACKING"))
        if (auto info = window(id)) list.push_back(*info);
    return list;
}

std::vector<WindowInfo> XSession::visibleWindowsOf(pid_t pid) const {
    std::vector<WindowInfo> list;
    // Both conditions must hold, so unmapped windows and windows of other processes are left out.
    for (const WindowInfo& info : windows())
        if (info.pid == pid && info.viewable) list.push_back(info);
    return list;
}

// Override-redirect windows such as menus and tooltips are not managed, so they are missing from
// the client list; the root's children are walked instead, and pid 0 takes them from every
// process.
std::vector<WindowInfo> XSession::popupWindowsOf(pid_t pid) const {
    std::vector<WindowInfo> list;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return list;
    for (unsigned i = 0; i < count; ++i) {  // bottom to top
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
            !attributes.override_redirect || attributes.map_state != IsViewable)
            continue;
        if (auto info = window(children[i]); info && (pid == 0 || info->pid == pid))
            list.push_back(*info);
    }
    if (children) XFree(children);
    return list;
}

std::vector<std::string> XSession::titlesOf(pid_t pid) const {
    std::vector<std::string> titles;
    for (const WindowInfo& info : visibleWindowsOf(pid)) titles.push_back(info.title);
    return titles;
}

WindowId XSession::activeWindow() const {
    const auto active = cardinals(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW");
    // 0 stands for no active window or a manager that does not set the property.
    return active.empty() ? 0 : active[0];
}

// One line per window: quoted title, frame geometry, pid, an unmapped mark and the states.
std::string XSession::describe(const std::vector<WindowInfo>& windows) {
    if (windows.empty()) return "no windows";
    std::string text = "windows, bottom to top:";
    for (const WindowInfo& info : windows) {
        text += "\n  \"" + info.title + "\" " + info.frame.toString() + " pid " +
                std::to_string(info.pid) + (info.viewable ? "" : " (unmapped)");
        for (const std::string& state : info.states) text += " " + state;
    }
    return text;
}

void XSession::sendToRoot(WindowId window, const char* message, const std::vector<long>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    // At most five longs fit in a client message; unused slots stay zero from the event's
    // value-initialisation.
    for (size_t i = 0; i < data.size() && i < 5; ++i) event.xclient.data.l[i] = data[i];
    // EWMH requests go to the root window with the substructure masks so the manager, which
    // selects those on the root, receives them.
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display);
}

void XSession::activate(WindowId window) {
    // Source 2: a pager, which the manager obeys without focus-stealing rules.
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
}

// The data are a timestamp and source 2, a pager.
void XSession::close(WindowId window) { sendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }

void XSession::moveResize(WindowId window, const Rect& client) {
    // Static gravity: the position is the client's own; x, y, width and height all given;
    // source 2, a pager.
    const long flags = 10 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
    sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
               {flags, client.x, client.y, client.width, client.height});
}

std::optional<std::string> XSession::selectionData(Selection selection, const std::string& target,
                                                   double seconds) {
    const Atom which = atom(selection == Selection::clipboard ? "CLIPBOARD" : "PRIMARY");
    // With no owner there is nothing to convert, so this answers at once instead of waiting out
    // the time.
    if (XGetSelectionOwner(m_display, which) == None) return std::nullopt;
    const Atom into = atom("NUMBERA_TEST_SELECTION");
    // Deleting first means a value left over from an earlier conversion cannot be read as this
    // one's answer.
    XDeleteProperty(m_display, m_own, into);
    XConvertSelection(m_display, which, atom(target.c_str()), into, m_own, CurrentTime);
    XFlush(m_display);
    XEvent event;
    if (!waitForEvent(
            m_display, seconds, &event,
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == m_own;
            },
            true))
        return std::nullopt;
    // Property None in the notify is the owner refusing this target.
    if (event.xselection.property == None) return std::nullopt;

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // A zero-length read learns only the type, to tell an INCR transfer from a direct answer.
    XGetWindowProperty(m_display, m_own, into, 0, 0, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    if (data) XFree(data);
    std::string bytes;
    const auto read = [&]() -> bool {
        unsigned char* chunk = nullptr;
        // Reading with delete set removes the property, which in an INCR transfer signals the
        // owner to send the next piece.
        if (XGetWindowProperty(m_display, m_own, into, 0, 1 << 24, True, AnyPropertyType, &type,
                               &format, &count, &after, &chunk) != Success)
            return false;
        if (type == XA_ATOM && format == 32) {
            // Atom lists come back as their names, one per line.
            const auto* atoms = reinterpret_cast<const Atom*>(chunk);
            // Names one per line: a TARGETS answer reads like "TARGETS\nUTF8_STRING\n…".
            for (unsigned long i = 0; i < count; ++i) bytes += atomName(m_display, atoms[i]) + "\n";
        } else if (chunk) {
            bytes.append(reinterpret_cast<const char*>(chunk),
                         count * (format == 32 ? sizeof(long) : format / 8));
        }
        if (chunk) XFree(chunk);
        return true;
    };
    if (type != atom("INCR")) {
        if (!read()) return std::nullopt;
        return bytes;
    }
    // Large data comes in pieces, each announced by a new value of the property.
    XDeleteProperty(m_display, m_own, into);
    XFlush(m_display);
    for (;;) {
        if (!waitForEvent(
                m_display, seconds, &event,
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == m_own &&
                           e.xproperty.atom == into && e.xproperty.state == PropertyNewValue;
                },
                true))
            return std::nullopt;
        const size_t before = bytes.size();
        if (!read()) return std::nullopt;
        // A piece that adds no bytes is the zero-length one that ends an INCR transfer.
        if (bytes.size() == before) return bytes;
    }
}

std::optional<std::string> XSession::selectionText(Selection selection, double seconds) {
    return selectionData(selection, "UTF8_STRING", seconds);
}

void XSession::setSelectionText(Selection selection, const std::string& text) {
    // Slot 0 serves the clipboard and slot 1 the primary selection; the old owner is destroyed
    // first, so its thread is joined before the new connection claims the selection.
    auto& owner = m_owners[selection == Selection::clipboard ? 0 : 1];
    owner.reset();
    owner = std::make_unique<Owner>(DisplayString(m_display), selection, text);
}

QImage XSession::capture(const Rect& requested) const {
    Rect area = requested;
    // Only what lies on the screen can be read.
    const int right = std::min(area.x + area.width, screenWidth());
    const int bottom = std::min(area.y + area.height, screenHeight());
    area.x = std::max(area.x, 0);
    area.y = std::max(area.y, 0);
    area.width = right - area.x;
    area.height = bottom - area.y;
    if (area.isEmpty()) return {};
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    QImage picture(area.width, area.height, QImage::Format_RGB32);
    for (int y = 0; y < area.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Each masked channel is shifted down to the low 8 bits, which matches red, green and
            // blue masks of 0xff0000, 0xff00 and 0xff.
            line[x] = qRgb(static_cast<int>((pixel & image->red_mask) >> 16),
                           static_cast<int>((pixel & image->green_mask) >> 8),
                           static_cast<int>(pixel & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return picture;
}

QImage XSession::captureScreen() const {
    return capture(Rect{0, 0, screenWidth(), screenHeight()});
}

bool XSession::ping(WindowId window, double seconds) {
    // A new serial per ping means a late pong to an earlier ping never counts as the answer to
    // this one.
    const long serial = ++m_pingSerial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("_NET_WM_PING"));
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
    const Atom protocols = atom("WM_PROTOCOLS");
    const Atom pingAtom = atom("_NET_WM_PING");
    // Any other event arriving during the wait is dropped; false means no matching pong came back
    // in time.
    return waitForEvent(m_display, seconds, &event, [&](const XEvent& e) {
        return e.type == ClientMessage && e.xclient.message_type == protocols &&
               static_cast<Atom>(e.xclient.data.l[0]) == pingAtom &&
               e.xclient.data.l[1] == serial &&
               static_cast<WindowId>(e.xclient.data.l[2]) == window;
    });
}

BellCounter::BellCounter(const std::string& displayName) {
    installErrorHandler();
    // A connection of its own means bell events are never dropped by XSession's event waits.
    m_display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!m_display) return;
    int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    // Without the XKB extension, or when the bell events cannot be selected, the connection is
    // closed and count() stays 0.
    if (!XkbQueryExtension(m_display, &opcode, &m_eventBase, &errorBase, &major, &minor) ||
        !XkbSelectEvents(m_display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return;
    }
    // XSync makes the event selection take effect before the constructor returns, so a bell rung
    // afterwards is counted.
    XSync(m_display, False);
}

BellCounter::~BellCounter() {
    if (m_display) XCloseDisplay(m_display);
}

int BellCounter::count() {
    if (!m_display) return 0;
    // A round trip: the server has sent every bell rung before it.
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        // XKB events share one core event type, m_eventBase, and xkb_type picks out the bells; the
        // count adds up from construction and is never reset.
        if (event.type == m_eventBase &&
            reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbBellNotify)
            ++m_count;
    }
    return m_count;
}

}  // namespace Desktop
