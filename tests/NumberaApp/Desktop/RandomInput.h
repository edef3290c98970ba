// Random but reproducible input for document windows: a generator whose numbers depend only on
// its seed (the same on every machine and library), and a mix of what a user does in documents
// (typing numbers, operators, names, units and line references, moving and selecting with
// modifiers, clicking and dragging in the text and the line-number column, copying and pasting
// through both selections, dragging text and dropping it inside a document or into another,
// taking whole lines away, editing reference tokens, showing the answer palette, undoing and
// redoing after each kind of edit). Each event is described in words, so that a failing session
// can say what led to it.
#ifndef NUMBERA_TESTS_NUMBERA_RANDOM_INPUT_H
#define NUMBERA_TESTS_NUMBERA_RANDOM_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "XInput.h"
#include "XSession.h"

namespace Desktop {

// A whole number from the environment variable, or the fallback when it is not set.
uint64_t numberFromEnvironment(const char* name, uint64_t fallback);
// The seeds listed in the environment variable ("1,2,3"), or those of the fallback list.
std::vector<uint64_t> seedsFromEnvironment(const char* name, const char* fallback);

// splitmix64: small, fast, and defined bit for bit (the standard distributions are not).
class RandomNumbers {
  public:
    explicit RandomNumbers(uint64_t seed) : m_state(seed) {}
    uint64_t next();
    // A number from 0 to count − 1.
    uint64_t below(uint64_t count) { return count ? next() % count : 0; }
    // A number from low to high, both included.
    int between(int low, int high) {
        return low + static_cast<int>(below(static_cast<uint64_t>(high - low + 1)));
    }
    bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

  private:
    uint64_t m_state;
};

// Where the events land: one document window, its text and its line-number column, in screen
// coordinates.
struct DocumentArea {
    WindowInfo window;
    Rect text;
    Rect lineNumbers;
};

// The areas of a document window whose client area is there: the line numbers at its left, the
// text right of them, left of the answer column, below the menu bar.
DocumentArea documentAreaOf(const XSession& x, const WindowInfo& window);

// What the next event may not do, for paths known to fail that are mended elsewhere.
struct EventLimits {
    // Pastes (Ctrl+V, middle click) of lines the program itself copied or selected; when off,
    // only text that another program put on the clipboard or the primary selection is pasted.
    bool pastesOwnLines = true;
};

class RandomInput {
  public:
    // Events go to the first document; others may take the focus, and receive drops.
    RandomInput(XSession& x, XInput& input, uint64_t seed, std::vector<DocumentArea> documents,
                const EventLimits& limits = {});

    // Sends the next event and answers its description.
    std::string next();
    // How many events were sent.
    uint64_t count() const { return m_count; }
    // The document whose window the events go to (its window is the active one).
    size_t current() const { return m_current; }
    void setCurrent(size_t document) { m_current = document; }

  private:
    const DocumentArea& area() const { return m_documents[m_current]; }
    Point pointIn(const Rect& area);
    std::string modifiers();
    std::string typing();
    std::string pasting(const std::string& how);
    std::string someLines();
    // An edit followed, now and then, by Ctrl+Z and Ctrl+Shift+Z.
    std::string thenUndoMaybe(std::string event);
    std::string dragAndDrop();
    std::string takeLinesAway();
    std::string editToken();
    std::string otherDocument();
    // Presses at `from`, drags at a hand's pace and releases at `to`.
    void slowDrag(Point from, Point to);

    XSession& m_x;
    XInput& m_input;
    RandomNumbers m_random;
    std::vector<DocumentArea> m_documents;
    size_t m_current = 0;
    EventLimits m_limits;
    uint64_t m_count = 0;
    // Whether the clipboard holds text of another program's (the program's own copies hold
    // its lines).
    bool m_clipboardIsForeign = false;
};

}  // namespace Desktop

#endif
