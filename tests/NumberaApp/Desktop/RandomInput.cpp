/*
 * Feeds one document window or more a seeded, repeatable stream of random user events through
 * `XInput`: typing, moves and edits, undo and redo, copying and pasting, clicks, drags, drag and
 * drop, taking whole lines away, token edits, a menu toggle, document switches and the wheel.
 * `next()` is the single entry point; each call rolls once, acts, and returns a readable
 * description of what it sent, so a failing run can be reported event by event. State kept across
 * calls: `m_current` chooses the document that `area()` gives, `m_clipboardIsForeign` records
 * whether the clipboard holds another program's text, and `m_count` counts the events. The seed
 * and limits come from the caller, often read with the environment helpers here.
 */
#include "RandomInput.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "DesktopWaiting.h"
#include "TextGeometry.h"

namespace Desktop {

// An unset or empty variable gives the fallback; any other text goes through strtoull in base 10,
// so text that does not start with digits gives 0.
uint64_t numberFromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// A comma-separated list of seeds, e.g. "3,,7" gives {3, 7}, because empty pieces are skipped; an
// unset or empty variable parses the fallback list the same way.
std::vector<uint64_t> seedsFromEnvironment(const char* name, const char* fallback) {
    const char* text = std::getenv(name);
    std::vector<uint64_t> seeds;
    std::istringstream list(text && *text ? text : fallback);
    for (std::string seed; std::getline(list, seed, ',');)
        if (!seed.empty()) seeds.push_back(std::strtoull(seed.c_str(), nullptr, 10));
    return seeds;
}

// Each call adds a fixed odd constant to the state and then mixes the bits with shifts and
// multiplications; unsigned overflow wraps by definition, so the same seed always yields the same
// sequence.
uint64_t RandomNumbers::next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Both strips use the client's top plus 24 and its height minus 60, e.g. client y 100 and height
// 500 give rows 124 to 563; horizontally, the line numbers take a 22-px strip at the client's
// left, and the text takes textAreaOf's span inset by 2 on each side.
DocumentArea documentAreaOf(const XSession& x, const WindowInfo& window) {
    const Rect& client = window.client;
    DocumentArea area;
    area.window = window;
    area.lineNumbers = {client.x + 2, client.y + 24, 22, client.height - 60};
    const Rect text = textAreaOf(x, window);
    area.text = {text.x + 2, client.y + 24, text.width - 4, client.height - 60};
    return area;
}

namespace {

const std::vector<std::string> kOperators = {"+", "-", "*", "/", "^", "(",   ")",
                                             "%", " ", "=", ",", ".", " + ", " * "};
// Names of functions, constants, units, currencies and words the engine reads, and symbols
// typed as they appear in other programs' text.
const std::vector<std::string> kNames = {
    "sum",      "total",        "average", "pi",       "sqrt(",    "sin(",
    "abs(",     " km",          " m",      " kg",      " in ",     " to ",
    " USD",     " EUR",         "x = ",    "x",        "prev",     "ans",
    "today",    " day",         " hours",  "% of ",    " inch",    "e",
    "mod",      "round(",       " cm",     "\xC3\x97", "\xC3\xB7", "\xE2\x88\x92",
    "\xC2\xB2", "\xE2\x82\xAC", "\xC2\xA3"};
const std::vector<std::string> kMoves = {"Left", "Right", "Up",    "Down",
                                         "Home", "End",   "Prior", "Next"};
const std::vector<std::string> kEdits = {"BackSpace",      "Delete",      "Return", "shift+Return",
                                         "ctrl+BackSpace", "ctrl+Delete", "Tab"};
// The keys that take a selection of whole lines away.
const std::vector<std::string> kTakeAway = {"ctrl+x", "BackSpace", "Delete"};

// "x,y" for the event descriptions.
std::string at(Point point) { return std::to_string(point.x) + "," + std::to_string(point.y); }

// A reference token's capsule lies around the point: a run of its fill, in any of its styles
// (relative, by offset, absolute or broken, unselected).
bool tokenAround(const XSession& x, Point point) {
    // A 16×8 patch centred on the point; a pixel counts when each channel lies within 10 of one of
    // the three fills, and more than 20 of the 128 pixels make a token.
    const QImage image = x.capture({point.x - 8, point.y - 4, 16, 8});
    const auto fill = [](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        const auto near = [&](int R, int G, int B) {
            return std::abs(r - R) < 10 && std::abs(g - G) < 10 && std::abs(b - B) < 10;
        };
        return near(214, 225, 246) || near(235, 226, 248) || near(248, 213, 209);
    };
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int px = 0; px < image.width(); ++px) count += fill(image.pixel(px, y));
    return count > 20;
}

}  // namespace

RandomInput::RandomInput(XSession& x, XInput& input, uint64_t seed,
                         std::vector<DocumentArea> documents, const EventLimits& limits)
    : m_x(x), m_input(input), m_random(seed), m_documents(std::move(documents)), m_limits(limits) {}

// Stays at least 2 px inside each edge; for a very small area, e.g. width 4, width − 3 is 1, so
// std::max raises the upper bound back to 2 and the bounds never cross.
Point RandomInput::pointIn(const Rect& area) {
    return {area.x + m_random.between(2, std::max(2, area.width - 3)),
            area.y + m_random.between(2, std::max(2, area.height - 3))};
}

// Only three of the six results carry a modifier; the rest give a plain key.
std::string RandomInput::modifiers() {
    switch (m_random.below(6)) {
        case 0:
            return "shift";
        case 1:
            return "ctrl";
        case 2:
            return "ctrl+shift";
        default:
            return "";
    }
}

// Two of the five cases type a number of 1 to 6 digits, one time in five with a fraction, e.g.
// "4071.58"; the fraction is not zero-padded, so ".7" is as likely as ".07".
std::string RandomInput::typing() {
    std::string text;
    switch (m_random.below(5)) {
        case 0:
        case 1: {
            const int digits = m_random.between(1, 6);
            for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + m_random.below(10));
            if (m_random.chance(20)) text += "." + std::to_string(m_random.below(100));
            break;
        }
        case 2:
            text = m_random.pick(kOperators);
            break;
        case 3:
            text = m_random.pick(kNames);
            break;
        default:
            // Line references from line0 to line14, which can point past the document's end.
            text = "line" + std::to_string(m_random.between(0, 14));
            break;
    }
    m_input.type(text);
    return "type \"" + text + "\"";
}

// Lines as another program's text would bring them: numbers, sums, references and blank lines.
std::string RandomInput::someLines() {
    std::string text;
    // Between 1 and 8 lines; the default case adds nothing, so it makes a blank line.
    const int lines = m_random.between(1, 8);
    for (int i = 0; i < lines; ++i) {
        // Separators go only between lines, so the text never ends with a newline.
        if (i) text += "\n";
        switch (m_random.below(4)) {
            case 0:
                text += std::to_string(m_random.below(1000));
                break;
            case 1:
                text += std::to_string(m_random.below(100)) + " + " +
                        std::to_string(m_random.below(100));
                break;
            case 2:
                text += "line" + std::to_string(m_random.between(1, 12)) + " * 2";
                break;
            default:
                break;
        }
    }
    return text;
}

std::string RandomInput::pasting(const std::string& how) {
    // "middle" pastes the primary selection at a random point in the text; any other value sends
    // ctrl+v at the caret.
    if (how == "middle") {
        const Point point = pointIn(area().text);
        m_input.middleClick(point);
        return "middle click at " + at(point);
    }
    m_input.key("ctrl+v");
    return "ctrl+v";
}

std::string RandomInput::thenUndoMaybe(std::string event) {
    // An undo follows a quarter of the events, and a redo follows 30% of those undos.
    if (!m_random.chance(25)) return event;
    m_input.key("ctrl+z");
    event += ", then ctrl+z";
    if (m_random.chance(30)) {
        m_input.key("ctrl+shift+z");
        event += ", ctrl+shift+z";
    }
    return event;
}

void RandomInput::slowDrag(Point from, Point to) {
    // The press is followed by three 5-px steps to the right before any pause, then the path runs
    // from 15 px right of the press point to the target in ten steps.
    m_input.moveTo(from);
    m_input.press();
    for (int step = 1; step <= 3; ++step) m_input.moveTo({from.x + 5 * step, from.y});
    waitFor(0.15);
    const Point start{from.x + 15, from.y};
    for (int step = 1; step <= 10; ++step) {
        // Example: from (100,50) to (300,150), the start is (115,50) and step 5 reaches (207,100).
        m_input.moveTo(
            {start.x + (to.x - start.x) * step / 10, start.y + (to.y - start.y) * step / 10});
        waitFor(0.02);
    }
    waitFor(0.2);
    // A final 1-px move between pauses comes before the release.
    m_input.moveTo({to.x + 1, to.y});
    waitFor(0.2);
    m_input.release();
}

std::string RandomInput::dragAndDrop() {
    // A word (or a token) selected with a double click, dragged from inside the selection.
    const Point from = pointIn(area().text);
    m_input.doubleClick(from);
    // Crossing needs at least two documents; the target is the next one by index, wrapping, and
    // `m_current` does not change.
    const bool across = m_documents.size() > 1 && m_random.chance(40);
    const DocumentArea& target =
        across ? m_documents[(m_current + 1) % m_documents.size()] : area();
    const Point to = pointIn(target.text);
    slowDrag(from, to);
    return thenUndoMaybe("drag and drop from " + at(from) + " to " + at(to) +
                         (across ? " in the other document" : ""));
}

std::string RandomInput::takeLinesAway() {
    // Whole lines selected from the keyboard, from the caret's line down, or clicked in the
    // line-number column; then cut or deleted.
    std::string how;
    // Half the time from the keyboard, half the time with a click in the line-number column.
    if (m_random.chance(50)) {
        const int lines = m_random.between(1, 3);
        m_input.key("Home");
        m_input.key("shift+Down", lines);
        how = "home, shift+down ×" + std::to_string(lines);
    } else {
        const Point point = pointIn(area().lineNumbers);
        m_input.click(point);
        how = "click in line numbers at " + at(point);
    }
    const std::string key = m_random.pick(kTakeAway);
    m_input.key(key);
    // Cut puts this program's own lines on the clipboard; BackSpace and Delete leave the clipboard
    // as it was.
    if (key == "ctrl+x") m_clipboardIsForeign = false;
    return thenUndoMaybe(how + ", " + key);
}

std::string RandomInput::editToken() {
    const std::vector<int> rows = lineRowsInView(m_x, area().window);
    // With no line rows in view there is nothing to click, so the event becomes plain typing.
    if (rows.empty()) return typing();
    const int row = rows[m_random.below(rows.size())];
    const Point first = firstWordOnRow(m_x, area().window, row);
    // The token check reads the screen before the click.
    const bool token = tokenAround(m_x, first);
    // A click selects a token; Return opens its editor (elsewhere it breaks the line).
    m_input.click(first);
    m_input.key("Return");
    std::string event = "click at " + at(first) + (token ? " (a token)" : "") + ", return";
    if (token) {
        waitFor(0.4);
        std::optional<WindowInfo> editor;
        for (const WindowInfo& window : m_x.windows())
            if (window.title == "Token Editor" && window.viewable) editor = window;
        const uint64_t how = m_random.below(3);
        // Without a visible editor, the roll is ignored and a number is typed and kept.
        if (how == 0 || !editor) {
            // A line number typed, kept with Return.
            const std::string number = std::to_string(m_random.between(0, 14));
            m_input.type(number);
            m_input.key("Return");
            event += ", type \"" + number + "\" in the token's editor and keep it";
        } else if (how == 1) {
            // The other kind of reference, chosen on the editor's left: "Line" or "Offset".
            const bool offset = m_random.chance(50);
            const Rect& client = editor->client;
            m_input.click({client.x + (offset ? 74 : 27), client.y + client.height - 18});
            m_input.key("Return");
            event += std::string(", \"") + (offset ? "Offset" : "Line") +
                     "\" in the token's editor, return";
        } else {
            m_input.key("Escape");
            event += ", escape";
        }
    }
    return thenUndoMaybe(event);
}

std::string RandomInput::otherDocument() {
    // With a single document, this falls back to typing.
    if (m_documents.size() < 2) return typing();
    // Advancing `m_current` makes every later `area()` call use the newly chosen document.
    m_current = (m_current + 1) % m_documents.size();
    const Point point = pointIn(area().text);
    m_input.click(point);
    return "click in the other document at " + at(point);
}

std::string RandomInput::next() {
    ++m_count;
    const bool ownLines = m_limits.pastesOwnLines;
    // The 0–99 roll splits into bands: 29 typing, 13 moves, 7 edits, 4 undo or redo, 4 copy, cut
    // or select all, 4 paste, 3 foreign clipboard, 2 foreign primary, 1 own primary, 6 clicks, 3
    // drags, 4 drag and drop, 3 line removals, 4 token edits, 4 line-number clicks or drags, 2
    // menu, 2 document switches, 5 wheel.
    const uint64_t kind = m_random.below(100);
    std::string event;
    if (kind < 29) {
        event = thenUndoMaybe(typing());
    } else if (kind < 42) {
        const std::string chord = modifiers();
        const std::string key = m_random.pick(kMoves);
        // One time in five, the move repeats 2 to 12 times.
        const int times = m_random.chance(20) ? m_random.between(2, 12) : 1;
        const std::string full = chord.empty() ? key : chord + "+" + key;
        m_input.key(full, times);
        event = "key " + full + " ×" + std::to_string(times);
    } else if (kind < 49) {
        const std::string key = m_random.pick(kEdits);
        m_input.key(key);
        event = thenUndoMaybe("key " + key);
    } else if (kind < 53) {
        const std::string key = m_random.chance(70) ? "ctrl+z" : "ctrl+shift+z";
        m_input.key(key);
        event = "key " + key;
    } else if (kind < 57) {
        const std::string key =
            m_random.pick(std::vector<std::string>{"ctrl+c", "ctrl+x", "ctrl+a", "ctrl+c"});
        m_input.key(key);
        event = "key " + key;
        // Select all leaves the clipboard unchanged.
        if (key != "ctrl+a") m_clipboardIsForeign = false;
        if (key == "ctrl+x") event = thenUndoMaybe(event);
    } else if (kind < 61) {
        // A paste is sent only when the limits allow this program's own lines or the clipboard
        // holds foreign text; otherwise no key is sent and the event reads "(no paste)".
        event = ownLines || m_clipboardIsForeign ? thenUndoMaybe(pasting("ctrl")) : "(no paste)";
    } else if (kind < 64) {
        // Another program copied some lines.
        const std::string text = someLines();
        // The clipboard is set directly and pasted at once, and the flag marks it foreign so that
        // later plain pastes are allowed.
        m_x.setSelectionText(Selection::clipboard, text);
        m_clipboardIsForeign = true;
        event = thenUndoMaybe("clipboard from another program (" + std::to_string(text.size()) +
                              " bytes), " + pasting("ctrl"));
    } else if (kind < 66) {
        const std::string text = someLines();
        // Only the primary selection changes here, so the clipboard's flag stays as it was.
        m_x.setSelectionText(Selection::primary, text);
        event = "primary selection from another program, " + pasting("middle");
    } else if (kind < 67) {
        // The primary selection is whatever the program selected last.
        event = ownLines ? pasting("middle") : "(no paste)";
    } else if (kind < 73) {
        const Point point = pointIn(area().text);
        const std::string held = m_random.chance(25) ? "shift" : "";
        if (m_random.chance(15))
            m_input.doubleClick(point);
        else
            m_input.click(point, 1, held);
        event = "click " + held + " in text at " + at(point);
    } else if (kind < 76) {
        const Point from = pointIn(area().text);
        const Point to = pointIn(area().text);
        m_input.drag(from, to, 1, 6);
        event = "drag in text " + at(from) + " to " + at(to);
    } else if (kind < 80) {
        event = dragAndDrop();
    } else if (kind < 83) {
        event = takeLinesAway();
    } else if (kind < 87) {
        event = editToken();
    } else if (kind < 91) {
        const Point from = pointIn(area().lineNumbers);
        if (m_random.chance(40)) {
            const std::string held = m_random.chance(30) ? "shift" : "";
            m_input.click(from, 1, held);
            event = "click " + held + " in line numbers at " + at(from);
        } else {
            const Point to = pointIn(area().lineNumbers);
            m_input.drag(from, to, 1, 6);
            event =
                "drag in line numbers " + std::to_string(from.y) + " to " + std::to_string(to.y);
        }
    } else if (kind < 93) {
        // View ▸ Show (or Hide) Answer Palette, the menu's last item; edits go on beside it.
        m_input.key("alt");
        m_input.key("Right", 3);
        m_input.key("Down");
        m_input.key("Up");
        m_input.key("Return");
        event = "view menu: show or hide the answer palette";
    } else if (kind < 95) {
        event = otherDocument();
    } else {
        // From −4 to 4 clicks; the sign sets the direction, and 0 sends no scroll.
        const int clicks = m_random.between(-4, 4);
        m_input.wheel(pointIn(area().text), clicks);
        event = "wheel " + std::to_string(clicks);
    }
    return event;
}

}  // namespace Desktop
