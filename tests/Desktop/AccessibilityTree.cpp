/*
 * Reads a program's AT-SPI accessibility tree over D-Bus for tests. The constructor asks the
 * session bus's bus launcher for the accessibility bus address and opens a named connection to it.
 * Every later question goes through ask, which sends one method call and waits for the reply with
 * callWithin. Each of Accessible's readers builds one call, or a property Get, on its element's
 * bus name and object path, decodes the reply with the unmarshalling helpers here, and returns an
 * empty value when there is no answer. The tree keeps two things between calls: the process ids
 * already found for each bus name, and the bus names that last gave no answer. find, findAll and
 * describe walk children recursively, asking the program again at every level.
 */
#include "AccessibilityTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <optional>
#include <sstream>

#include "DesktopWaiting.h"

namespace Desktop {

namespace {

// The registry's bus name and root object path, whose children are the programs' roots, followed
// by the interfaces an element is asked on.
const char* const kRegistry = "org.a11y.atspi.Registry";
const char* const kRegistryRoot = "/org/a11y/atspi/accessible/root";
const char* const kAccessible = "org.a11y.atspi.Accessible";
const char* const kComponent = "org.a11y.atspi.Component";
const char* const kText = "org.a11y.atspi.Text";
const char* const kAction = "org.a11y.atspi.Action";
// How long a program that did not answer is given for each further question.
constexpr double kSilentSeconds = 0.5;

// Decodes an array of (bus name, object path) structures, the form of a GetChildren reply; any
// value that is not a QDBusArgument yields an empty list.
std::vector<std::pair<std::string, std::string>> references(const QVariant& value) {
    std::vector<std::pair<std::string, std::string>> list;
    if (!value.canConvert<QDBusArgument>()) return list;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> bus >> path;
        argument.endStructure();
        list.emplace_back(bus.toStdString(), path.path().toStdString());
    }
    argument.endArray();
    return list;
}

// Decodes a single (bus name, object path) structure, as the Parent property holds it; a pair of
// empty strings comes back when the value is not an argument, and parent() reads that as no
// parent.
std::pair<std::string, std::string> reference(const QVariant& value) {
    std::pair<std::string, std::string> found;
    if (!value.canConvert<QDBusArgument>()) return found;
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString bus;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> bus >> path;
    argument.endStructure();
    return {bus.toStdString(), path.path().toStdString()};
}

// GetState's array of words normally arrives as a QDBusArgument; otherwise the value is read as a
// plain list, with each item converted by toUInt.
std::vector<unsigned> unsignedList(const QVariant& value) {
    std::vector<unsigned> list;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            unsigned number = 0;
            argument >> number;
            list.push_back(number);
        }
        argument.endArray();
    } else {
        for (const QVariant& item : value.toList()) list.push_back(item.toUInt());
    }
    return list;
}

// The four numbers are read in the order the structure holds them: x, y, width, height. A default
// Rect comes back when the value is not an argument.
Rect rectangle(const QVariant& value) {
    Rect area;
    if (!value.canConvert<QDBusArgument>()) return area;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> area.x >> area.y >> area.width >> area.height;
    argument.endStructure();
    return area;
}

// The program's reply to the call, or none when it gave none within the time. The wait is the
// test's own: the bus's timeout for a call is not to be relied on (a reply that comes in just
// before a blocking call starts waiting can leave it waiting for ever), and a test is to fail,
// not hang, when a program never answers. The test program's events are handled meanwhile.
std::optional<QDBusMessage> callWithin(const QDBusConnection& connection,
                                       const QDBusMessage& message, int milliseconds) {
    // The loop below quits on whichever comes first, the reply or the timer, and is skipped
    // entirely when the reply is already there.
    const QDBusPendingCall pending = connection.asyncCall(message, milliseconds);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(milliseconds);
        // ExcludeUserInputEvents leaves typed keys and clicks queued until the wait is over, while
        // other events, including the test program's own D-Bus traffic, still run.
        if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Only a call still unfinished when the timer fires counts as no reply; an error reply is
    // still a reply, and so it ends a program's silence in ask.
    if (!pending.isFinished()) return std::nullopt;
    return pending.reply();
}

// Error replies and empty replies both count as no answer, so callers read arguments()[0] only
// after this check.
bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

// Names a fixed subset of states, in this order, separated by spaces; for example, enabled and
// showing give "enabled showing". All other states are left out.
std::string stateNames(const AccessibleStates& states) {
    static const std::pair<AtspiStateType, const char*> kNames[] = {
        {ATSPI_STATE_ACTIVE, "active"},     {ATSPI_STATE_CHECKED, "checked"},
        {ATSPI_STATE_EDITABLE, "editable"}, {ATSPI_STATE_ENABLED, "enabled"},
        {ATSPI_STATE_FOCUSED, "focused"},   {ATSPI_STATE_MODAL, "modal"},
        {ATSPI_STATE_SELECTED, "selected"}, {ATSPI_STATE_SHOWING, "showing"},
        {ATSPI_STATE_VISIBLE, "visible"}};
    std::string names;
    for (const auto& [state, name] : kNames)
        if (states.has(state)) names += std::string(names.empty() ? "" : " ") + name;
    return names;
}

}  // namespace

AccessibilityTree::AccessibilityTree(const std::string& sessionBus) {
    // Qt shares any connection made under a name already in use, so each tree numbers its own
    // names. The "-session" name is for the short-lived session bus connection.
    static std::atomic<int> count{0};
    m_connectionName = "numbera-tests-accessibility-" + std::to_string(++count);
    if (sessionBus.empty()) {
        m_error = "the desktop has no session bus, and so no accessibility bus";
        return;
    }
    // The bus launcher names the accessibility bus on the session bus, as it does for every
    // program of a session; it may still be starting.
    QDBusConnection session = QDBusConnection::connectToBus(
        QString::fromStdString(sessionBus), QString::fromStdString(m_connectionName + "-session"));
    QString address;
    waitUntil(
        [&] {
            // Each try gives the launcher at most 2000 ms to answer before the condition is
            // checked again.
            const auto reply =
                callWithin(session,
                           QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                          "org.a11y.Bus", "GetAddress"),
                           2000);
            if (reply && answered(*reply)) address = reply->arguments()[0].toString();
            return !address.isEmpty();
        },
        30);
    // The session connection is needed only for the address, so it is closed whether or not one
    // came.
    QDBusConnection::disconnectFromBus(QString::fromStdString(m_connectionName + "-session"));
    if (address.isEmpty()) {
        m_error =
            "no accessibility bus on the desktop's session bus (at-spi2-core's bus launcher "
            "did not answer)";
        return;
    }
    // ask reaches this connection by m_connectionName, and the destructor closes it by the same
    // name.
    QDBusConnection bus =
        QDBusConnection::connectToBus(address, QString::fromStdString(m_connectionName));
    if (!bus.isConnected()) {
        m_error = "cannot connect to the accessibility bus " + address.toStdString() + ": " +
                  bus.lastError().message().toStdString();
        return;
    }
    // No events are asked for: a program told that someone listens to events sends every key
    // through the registry and takes it back later, out of step with the pointer.
}

AccessibilityTree::~AccessibilityTree() {
    QDBusConnection::disconnectFromBus(QString::fromStdString(m_connectionName));
}

QDBusMessage AccessibilityTree::ask(const std::string& bus, const std::string& path,
                                    const char* interface, const char* method,
                                    const QVariantList& arguments, double seconds) const {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromStdString(bus), QString::fromStdString(path),
                                       QLatin1String(interface), QLatin1String(method));
    message.setArguments(arguments);
    // A program that stopped answering costs one wait, not one per question: until it answers
    // again it is given a moment only.
    const bool silent = m_silent.count(bus) != 0;
    // For example, the default of 10 s gives 10000 ms, while a bus in m_silent gets 500 ms
    // whatever was passed.
    const int milliseconds = static_cast<int>((silent ? kSilentSeconds : seconds) * 1000);
    const std::optional<QDBusMessage> reply = callWithin(
        QDBusConnection(QString::fromStdString(m_connectionName)), message, milliseconds);
    // Any reply, even an error, takes the bus out of m_silent, so its next question gets the full
    // wait again.
    if (reply) {
        m_silent.erase(bus);
        return *reply;
    }
    const std::string what = std::string(interface) + "." + method + " of " + path + " on " + bus;
    // The failure is added only on the first miss; further questions to the same silent program
    // add none until it answers.
    if (!silent) {
        m_silent.insert(bus);
        ADD_FAILURE() << "the program never answered " << what << " within " << seconds
                      << " s: its accessibility tree cannot be read";
    }
    // A Timeout error reply makes callers' answered() checks false, so they return their empty
    // values.
    return message.createErrorReply(QDBusError::Timeout,
                                    QString::fromStdString("no answer to " + what));
}

QVariant AccessibilityTree::property(const Accessible& element, const char* interface,
                                     const char* name) const {
    // Properties.Get wraps the value in a QDBusVariant, which is unwrapped here; with no answer an
    // invalid QVariant comes back, which caretOffset turns into -1.
    const QDBusMessage reply = ask(element.bus(), element.path(), "org.freedesktop.DBus.Properties",
                                   "Get", {QLatin1String(interface), QLatin1String(name)});
    return answered(reply) ? reply.arguments()[0].value<QDBusVariant>().variant() : QVariant();
}

std::vector<Accessible> AccessibilityTree::applications() const {
    std::vector<Accessible> list;
    const QDBusMessage reply = ask(kRegistry, kRegistryRoot, kAccessible, "GetChildren");
    if (answered(reply))
        for (auto& [bus, path] : references(reply.arguments()[0]))
            list.emplace_back(this, bus, path);
    return list;
}

pid_t AccessibilityTree::processOf(const std::string& bus) const {
    // Only successful lookups are cached; a failed one returns 0 and is asked again next time.
    const auto known = m_processes.find(bus);
    if (known != m_processes.end()) return known->second;
    const QDBusMessage reply =
        ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", {QString::fromStdString(bus)});
    if (!answered(reply)) return 0;
    return m_processes[bus] = static_cast<pid_t>(reply.arguments()[0].toUInt());
}

Accessible AccessibilityTree::application(pid_t program, double seconds) const {
    Accessible found;
    waitUntil(
        [&] {
            // Every root is checked on every try, and the last one matching the process wins.
            // Because of the cache, only bus names not seen before cost a call.
            for (const Accessible& root : applications())
                if (processOf(root.bus()) == program) found = root;
            return !found.isNull();
        },
        seconds);
    return found;
}

std::string Accessible::name() const {
    return isNull() ? std::string()
                    : m_tree->property(*this, kAccessible, "Name").toString().toStdString();
}

AtspiRole Accessible::role() const {
    // ATSPI_ROLE_INVALID stands for both a null element and no answer.
    if (isNull()) return ATSPI_ROLE_INVALID;
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kAccessible, "GetRole");
    return answered(reply) ? static_cast<AtspiRole>(reply.arguments()[0].toUInt())
                           : ATSPI_ROLE_INVALID;
}

std::string Accessible::roleName() const {
    if (isNull()) return {};
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kAccessible, "GetRoleName");
    return answered(reply) ? reply.arguments()[0].toString().toStdString() : std::string();
}

AccessibleStates Accessible::states() const {
    AccessibleStates states;
    if (isNull()) return states;
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kAccessible, "GetState");
    if (!answered(reply)) return states;
    const std::vector<unsigned> words = unsignedList(reply.arguments()[0]);
    // The state set comes as 32-bit words, low word first, and at most two are used; for example,
    // words {4, 1} give bits 0x100000004, so states 2 and 32 are set.
    for (size_t i = 0; i < words.size() && i < 2; ++i)
        states.bits |= static_cast<uint64_t>(words[i]) << (32 * i);
    return states;
}

std::vector<Accessible> Accessible::children() const {
    std::vector<Accessible> list;
    if (isNull()) return list;
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kAccessible, "GetChildren");
    if (answered(reply))
        for (auto& [bus, path] : references(reply.arguments()[0]))
            list.emplace_back(m_tree, bus, path);
    return list;
}

Accessible Accessible::parent() const {
    if (isNull()) return {};
    const auto [bus, path] = reference(m_tree->property(*this, kAccessible, "Parent"));
    // A reference to "/org/a11y/atspi/null", or an empty one, is treated as no parent.
    if (bus.empty() || path.empty() || path == "/org/a11y/atspi/null") return {};
    return Accessible(m_tree, bus, path);
}

Rect Accessible::extents() const {
    if (isNull()) return {};
    const QDBusMessage reply =
        m_tree->ask(m_bus, m_path, kComponent, "GetExtents", {unsigned(ATSPI_COORD_TYPE_SCREEN)});
    return answered(reply) ? rectangle(reply.arguments()[0]) : Rect{};
}

std::string Accessible::text() const {
    if (isNull()) return {};
    // Offsets 0 to -1 ask for the text from its start to its end.
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kText, "GetText", {0, -1});
    return answered(reply) ? reply.arguments()[0].toString().toStdString() : std::string();
}

int Accessible::caretOffset() const {
    if (isNull()) return -1;
    const QVariant offset = m_tree->property(*this, kText, "CaretOffset");
    return offset.isValid() ? offset.toInt() : -1;
}

Rect Accessible::characterExtents(int offset) const {
    if (isNull()) return {};
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kText, "GetCharacterExtents",
                                           {offset, unsigned(ATSPI_COORD_TYPE_SCREEN)});
    const QVariantList values = reply.arguments();
    // This reply holds four separate integers instead of a structure, so answered() does not apply
    // and the argument count is checked instead.
    if (reply.type() != QDBusMessage::ReplyMessage || values.size() < 4) return {};
    return {values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt()};
}

int Accessible::offsetAtPoint(Point point) const {
    if (isNull()) return -1;
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kText, "GetOffsetAtPoint",
                                           {point.x, point.y, unsigned(ATSPI_COORD_TYPE_SCREEN)});
    return answered(reply) ? reply.arguments()[0].toInt() : -1;
}

std::string Accessible::keyBinding() const {
    if (isNull()) return {};
    // Only the key binding of action 0 is read.
    const QDBusMessage reply = m_tree->ask(m_bus, m_path, kAction, "GetKeyBinding", {0});
    return answered(reply) ? reply.arguments()[0].toString().toStdString() : std::string();
}

Accessible Accessible::find(const std::function<bool(const Accessible&)>& match, int depth) const {
    if (isNull()) return {};
    // The element is matched before its children, so a matching ancestor hides any matching
    // descendants. A depth of 0 checks this element alone, and each level down costs a GetChildren
    // call plus whatever match asks.
    if (match(*this)) return *this;
    if (depth <= 0) return {};
    for (const Accessible& child : children())
        if (Accessible found = child.find(match, depth - 1)) return found;
    return {};
}

std::vector<Accessible> Accessible::findAll(const std::function<bool(const Accessible&)>& match,
                                            int depth) const {
    std::vector<Accessible> found;
    if (isNull()) return found;
    // A match is returned alone, without searching below it.
    if (match(*this)) return {*this};
    if (depth <= 0) return found;
    for (const Accessible& child : children()) {
        std::vector<Accessible> below = child.findAll(match, depth - 1);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

Accessible Accessible::findNamed(AtspiRole role, const std::string& name, int depth) const {
    // && asks for the role first, so the name is asked only of elements whose role matches.
    return find([&](const Accessible& e) { return e.role() == role && e.name() == name; }, depth);
}

std::string Accessible::describe(int depth) const {
    if (isNull()) return "(no element)\n";
    std::ostringstream text;
    // The walk is a std::function so that the lambda can call itself. Each level indents its line
    // by two spaces, and each element costs four questions plus one for its children.
    const std::function<void(const Accessible&, int)> line = [&](const Accessible& e, int level) {
        text << std::string(static_cast<size_t>(level) * 2, ' ') << e.roleName() << " \""
             << e.name() << "\" " << e.extents().toString() << " [" << stateNames(e.states())
             << "]\n";
        if (level < depth)
            for (const Accessible& child : e.children()) line(child, level + 1);
    };
    line(*this, 0);
    return text.str();
}

}  // namespace Desktop
