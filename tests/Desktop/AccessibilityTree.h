// What a program shows to assistive technologies, read as a screen reader reads it: its
// accessibility tree (AT-SPI), asked of the program itself over the accessibility bus of the
// tests' desktop. A test finds what it clicks by role and name there, reads a menu's items and
// their states, a widget's place on the screen and a field's text, and waits for a menu to show;
// input still goes through the X server, as a user's does. Nothing is kept between two questions:
// each answer is what the program holds at that moment. No events are asked for: a program that
// knows of a listener sends each key through the accessibility registry before it handles it,
// so keys would reach it late and out of step with the pointer; what the tree does not hold (a
// context menu, which is no one's child there) is for the X server to tell.
#ifndef NUMBERA_TESTS_DESKTOP_ACCESSIBILITY_TREE_H
#define NUMBERA_TESTS_DESKTOP_ACCESSIBILITY_TREE_H

#include <atspi/atspi-constants.h>
#include <sys/types.h>

#include <QDBusMessage>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "XSession.h"

namespace Desktop {

class AccessibilityTree;

// An element's states (AtspiStateType), as the program reported them when asked.
struct AccessibleStates {
    uint64_t bits = 0;
    bool has(AtspiStateType state) const { return (bits >> state) & 1; }
};

// One element of a program's tree; null when none was found. A copy refers to the same element.
class Accessible {
  public:
    Accessible() = default;
    Accessible(const AccessibilityTree* tree, std::string bus, std::string path)
        : m_tree(tree), m_bus(std::move(bus)), m_path(std::move(path)) {}

    bool isNull() const { return m_tree == nullptr; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const Accessible& other) const {
        return m_bus == other.m_bus && m_path == other.m_path;
    }
    // The program's name on the bus and the element's object path there.
    const std::string& bus() const { return m_bus; }
    const std::string& path() const { return m_path; }

    // Each asks the program; an element it no longer knows answers empty values.
    std::string name() const;
    AtspiRole role() const;
    std::string roleName() const;
    AccessibleStates states() const;
    std::vector<Accessible> children() const;
    Accessible parent() const;
    // Its place on the screen; empty when it is not shown.
    Rect extents() const;
    // The text of an element with text (a field, the document's text), whole.
    std::string text() const;
    int caretOffset() const;
    // The place on the screen of the text's character at the offset.
    Rect characterExtents(int offset) const;
    // The offset of the text's character at a point of the screen; -1 for none.
    int offsetAtPoint(Point point) const;
    // The element's own shortcut ("Ctrl+S"), as its action names it; empty for none.
    std::string keyBinding() const;

    // The first element, depth first from this one (included), that matches, within `depth`
    // levels below it; null for none.
    Accessible find(const std::function<bool(const Accessible&)>& match, int depth = 16) const;
    // Every element that matches, depth first, not looking below one that matched.
    std::vector<Accessible> findAll(const std::function<bool(const Accessible&)>& match,
                                    int depth = 16) const;
    // The first of the role named so.
    Accessible findNamed(AtspiRole role, const std::string& name, int depth = 16) const;

    // One line per element from this one down (role, name, place, states), for failure messages.
    std::string describe(int depth = 8) const;

  private:
    const AccessibilityTree* m_tree = nullptr;
    std::string m_bus;
    std::string m_path;
};

class AccessibilityTree {
  public:
    // Connects to the accessibility bus of the desktop whose session bus is `sessionBus`. Needs
    // the test program's QCoreApplication.
    explicit AccessibilityTree(const std::string& sessionBus);
    ~AccessibilityTree();
    AccessibilityTree(const AccessibilityTree&) = delete;
    AccessibilityTree& operator=(const AccessibilityTree&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // The root of the program's tree once the program has shown it; null when it has not
    // within the time (a program that is gone, or shows none).
    Accessible application(pid_t program, double seconds = 30) const;
    // The programs' roots, as the registry lists them.
    std::vector<Accessible> applications() const;
    // The process of a program on the bus; 0 when unknown.
    pid_t processOf(const std::string& bus) const;

  private:
    friend class Accessible;

    // A method call on an element, answered by the program; an error message when the element
    // is gone or the program does not answer within `seconds`, which fails the case (a program
    // that no longer answers fails it once, and is asked again without the long wait). The
    // test program's own event loop runs meanwhile: the program asked may be the test program
    // itself.
    QDBusMessage ask(const std::string& bus, const std::string& path, const char* interface,
                     const char* method, const QVariantList& arguments = {},
                     double seconds = 10) const;
    QVariant property(const Accessible& element, const char* interface, const char* name) const;

    std::string m_error;
    std::string m_connectionName;
    mutable std::map<std::string, pid_t> m_processes;
    // The programs that did not answer the last question asked of them, by their bus names.
    mutable std::set<std::string> m_silent;
};

}  // namespace Desktop

#endif
