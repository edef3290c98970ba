// Editing does what a plain text editor would. Random key-level edits go to two real document
// windows side by side (typing, Return, Backspace, Delete, moves and selections with Shift and the
// arrows, Home, End, Ctrl+Home and Ctrl+End, copy, cut and paste, text dragged within a document
// and into the other, undo and redo of whole steps) and to a model of a plain text editor: a
// string, a caret and a selection per document, and one clipboard that holds exactly the
// characters copied. The typing aids are off. After every step the document's text as its file
// stores it equals the model's, the caret drawn in the window (found as it blinks) stands where
// the model's does, and the clipboard holds the model's. A failure names the seed, the step and
// the steps that led to it.
//
// NUMBERA_EDITING_SEED and NUMBERA_EDITING_SECONDS change the seed and the time of the session
// that always runs (about a minute and a half); NUMBERA_EDITING_LONG runs the long session: that
// many steps for each seed of NUMBERA_EDITING_SEEDS ("1,2,3" unless told).
#include <QFile>
#include <QFont>
#include <QXmlStreamReader>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <sstream>

#include "DesktopTestSupport.h"
#include "RandomInput.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

// What is typed: digits, operators, a few letters of units and a variable, and spaces; no letter
// of a line-reference word, no bracket or quotation mark (the aids are off anyway).
const std::string kTyped = "0123456789+-*/.= xkmg";
// The documents stay small enough to show whole, without wrapping or scrolling, and below ten
// lines: the line numbers' column widens for two digits, and the text moves right.
constexpr size_t kMostLines = 9;
constexpr size_t kLongestLine = 24;

// A plain text editor's document: the text, the caret and the other end of the selection, and
// the column vertical moves aim at (kept over moves up and down, set by every other move).
struct PlainDocument {
    std::string text;
    size_t caret = 0, anchor = 0;
    size_t goal = 0;

    size_t start() const { return std::min(caret, anchor); }
    size_t end() const { return std::max(caret, anchor); }
    bool hasSelection() const { return caret != anchor; }
    std::string selected() const { return text.substr(start(), end() - start()); }
    size_t lineStart(size_t at) const {
        const size_t found = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        return found == std::string::npos ? 0 : found + 1;
    }
    size_t lineEnd(size_t at) const {
        const size_t found = text.find('\n', at);
        return found == std::string::npos ? text.size() : found;
    }
    size_t lineOf(size_t at) const {
        return static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    }
    size_t columnOf(size_t at) const { return at - lineStart(at); }
    size_t lineCount() const {
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    }
    size_t longestLine() const {
        size_t longest = 0;
        for (size_t at = 0; at <= text.size(); at = lineEnd(at) + 1)
            longest = std::max(longest, lineEnd(at) - at);
        return longest;
    }
    // The position on the line `line` at the column, or its end.
    size_t positionAt(size_t line, size_t column) const {
        size_t at = 0;
        for (size_t i = 0; i < line; ++i) at = lineEnd(at) + 1;
        return std::min(at + column, lineEnd(at));
    }

    void place(size_t at, bool keepAnchor) {
        caret = at;
        if (!keepAnchor) anchor = at;
        goal = columnOf(caret);
    }
    void replaceSelection(const std::string& with) {
        const size_t from = start();
        text.replace(from, end() - from, with);
        place(from + with.size(), false);
    }
    // Up or down one line at the goal column; past the first or last line, to the text's start
    // or end (as a selection does; a plain move stays).
    void vertical(bool down, bool keepAnchor) {
        const size_t line = lineOf(caret);
        if ((!down && line == 0) || (down && line + 1 == lineCount())) {
            // Past the edge a selection reaches the text's start or end, a move from there on
            // aims at that column.
            if (keepAnchor) place(down ? text.size() : 0, true);
            return;
        }
        caret = positionAt(down ? line + 1 : line - 1, goal);
        if (!keepAnchor) anchor = caret;
    }
};

// What one step did to a document, for the step that undoes it. Undone, the caret stands where
// the step's first change was: after the text it had taken away (a selection replaced, cut or
// dragged away), or where it put text in; redone, where the step left it.
struct Step {
    PlainDocument before, after;
    size_t undoneCaret = 0;
};

class PlainEditing : public NumberaDesktopTest {
  protected:
    struct Window {
        std::string path, title;
        WindowInfo window;
        PlainDocument model;
        // The one step undo takes back now (paste, cut, Return, drop), and the one redo puts
        // back; a step of typing merges with its neighbours, so undo follows only whole steps.
        std::optional<Step> undoable, redoable;
        std::string saved;  // the text the file held when last read
    };

    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBDeleteExcessSpaces", "false");
        home().setSetting("NBMathKeyEnabled", "false");
        home().setSetting("NBAddTokenToNewLine", "false");
        home().setSetting("NBNumberLineVisible", "true");
        // Every character the same width: the caret's column is read from where it is drawn.
        home().setSetting("NBDefaultFont",
                          QFont(QStringLiteral("DejaVu Sans Mono"), 14).toString().toStdString());
    }

    // The lines of a saved document, each line's stored text, joined by line breaks.
    static std::optional<std::string> storedText(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QXmlStreamReader xml(&file);
        std::vector<std::string> lines;
        bool inLine = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("line")) {
                lines.emplace_back();
                inLine = true;
            } else if (xml.isEndElement() && xml.name() == QLatin1String("line")) {
                inLine = false;
            } else if (inLine && xml.isStartElement() &&
                       xml.name() == QLatin1String("expression")) {
                lines.back() = xml.readElementText().toStdString();
            }
        }
        if (xml.hasError()) return std::nullopt;
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        return text;
    }

    static std::string shown(const std::string& text) {
        std::string out = "\"";
        for (char c : text) out += c == '\n' ? std::string("⏎") : std::string(1, c);
        return out + "\"";
    }
    static std::string describe(const PlainDocument& d) {
        std::ostringstream out;
        out << shown(d.text) << " caret " << d.caret;
        if (d.hasSelection()) out << " selecting " << shown(d.selected());
        return out.str();
    }

    void remember(const std::string& step) {
        m_recent.push_back(step);
        if (m_recent.size() > 25) m_recent.pop_front();
    }
    std::string history() const {
        std::ostringstream text;
        text << "seed " << m_seed << ", step " << m_step << "; the last steps:\n";
        for (const std::string& step : m_recent) text << "  " << step << "\n";
        return text.str();
    }

    Window& current() { return m_windows[m_current]; }

    bool makeActive(App& app, size_t which) {
        if (m_current == which && x().activeWindow() == m_windows[which].window.id) return true;
        m_current = which;
        return activate(app, m_windows[which].window.id);
    }

    // Where the caret of the column and line is drawn in the window.
    Point pointOf(const Window& w, size_t line, double column) const {
        return {w.window.client.x + static_cast<int>(m_left + column * m_advance + 0.5),
                m_rows[&w - m_windows.data()][line]};
    }

    // The window's text as its file holds it once saved, and its caret as drawn, against the
    // model; empty when they agree.
    std::string disagreement(App& app, Window& w) {
        std::string found;
        const bool edited =
            app.waitForWindow([&](const WindowInfo& i) { return i.title == w.title + "*"; }, 0.3)
                .has_value();
        if (edited) {
            input().key("ctrl+s");
            if (!app.waitForWindow([&](const WindowInfo& i) { return i.title == w.title; }, 30))
                return "the document was not saved";
            const std::optional<std::string> text = storedText(w.path);
            if (!text) return "its file could not be read";
            w.saved = *text;
        }
        if (w.saved != w.model.text)
            found +=
                "the file holds " + shown(w.saved) + ", the model " + shown(w.model.text) + "\n";
        // The rows of the lines, read again when lines came or went.
        auto& rows = m_rows[&w - m_windows.data()];
        if (rows.size() != w.model.lineCount() || edited)
            rows = lineRowsInView(x(), w.window, w.model.lineCount());
        // A loaded machine can hold the blink back: looked at longer before it counts as gone.
        std::optional<Point> caret = blinkingCaret(x(), w.window, 0.75);
        if (!caret) caret = blinkingCaret(x(), w.window, 3);
        if (!caret) {
            if (!w.model.hasSelection()) found += "no caret blinks in the text\n";
        } else if (!rows.empty()) {
            size_t line = 0;
            for (size_t i = 1; i < rows.size(); ++i)
                if (std::abs(rows[i] - caret->y) < std::abs(rows[line] - caret->y)) line = i;
            const double column =
                (caret->x - w.window.client.x - m_left) / std::max(m_advance, 1.0);
            const size_t expectedLine = w.model.lineOf(w.model.caret);
            const size_t expectedColumn = w.model.columnOf(w.model.caret);
            if (line != expectedLine ||
                std::abs(column - static_cast<double>(expectedColumn)) > 0.4)
                found += "the caret is drawn at line " + std::to_string(line + 1) + ", column " +
                         std::to_string(column) + "; the model's is at line " +
                         std::to_string(expectedLine + 1) + ", column " +
                         std::to_string(expectedColumn) + "\n";
        }
        return found;
    }

    // The caret's place on the screen at the start: column 0 and the first line's end give the
    // text's left edge and the width of a character.
    bool calibrate(App& app) {
        Window& w = current();
        input().key("ctrl+Home");
        waitFor(0.3);
        const auto home = blinkingCaret(x(), w.window, 1.2);
        input().key("End");
        waitFor(0.3);
        const auto end = blinkingCaret(x(), w.window, 1.2);
        input().key("ctrl+Home");
        const size_t length = w.model.lineEnd(0);
        if (!home || !end || length == 0) return false;
        m_left = home->x - w.window.client.x;
        m_advance = static_cast<double>(end->x - home->x) / static_cast<double>(length);
        (void)app;
        return m_advance > 3;
    }

    // The next step: sent to the window and made in the model; answers its description.
    std::string nextStep(App& app, RandomNumbers& random) {
        Window& w = current();
        PlainDocument& d = w.model;
        const PlainDocument before = d;
        const auto edited = [&](bool ownStep) {
            w.redoable.reset();
            if (ownStep)
                w.undoable = Step{before, d, before.hasSelection() ? before.end() : before.caret};
            else
                w.undoable.reset();
        };
        const bool roomForText = d.longestLine() < kLongestLine;
        const bool roomForLine = d.lineCount() < kMostLines;
        // A selection made is mostly put to use: copied, cut, pasted over or dragged.
        const int kind = d.hasSelection() && random.chance(40)
                             ? 62 + static_cast<int>(random.below(35))
                             : static_cast<int>(random.below(100));
        if (kind < 22 && roomForText) {
            const std::string typed(1, kTyped[random.below(kTyped.size())]);
            input().type(typed);
            d.replaceSelection(typed);
            edited(false);
            return "type " + shown(typed);
        }
        if (kind < 27 && roomForLine) {
            input().key("Return");
            d.replaceSelection("\n");
            edited(!before.hasSelection());
            return "Return";
        }
        if (kind < 33) {
            input().key("BackSpace");
            if (d.hasSelection())
                d.replaceSelection("");
            else if (d.caret > 0) {
                d.text.erase(d.caret - 1, 1);
                d.place(d.caret - 1, false);
            }
            if (d.text != before.text) edited(false);
            return "BackSpace";
        }
        if (kind < 37) {
            input().key("Delete");
            if (d.hasSelection())
                d.replaceSelection("");
            else if (d.caret < d.text.size())
                d.text.erase(d.caret, 1), d.place(d.caret, false);
            if (d.text != before.text) edited(false);
            return "Delete";
        }
        if (kind < 62) {
            // A move, with or without Shift.
            const bool shift = random.chance(60);
            const std::string prefix = shift ? "shift+" : "";
            switch (random.below(7)) {
                case 0:
                    input().key(prefix + "Left");
                    if (!shift && d.hasSelection())
                        d.place(d.start(), false);
                    else
                        d.place(d.caret > 0 ? d.caret - 1 : 0, shift);
                    return prefix + "Left";
                case 1:
                    input().key(prefix + "Right");
                    if (!shift && d.hasSelection())
                        d.place(d.end(), false);
                    else
                        d.place(std::min(d.caret + 1, d.text.size()), shift);
                    return prefix + "Right";
                case 2:
                    input().key(prefix + "Home");
                    d.place(d.lineStart(d.caret), shift);
                    return prefix + "Home";
                case 3:
                    input().key(prefix + "End");
                    d.place(d.lineEnd(d.caret), shift);
                    return prefix + "End";
                case 4:
                case 5: {
                    const bool down = random.chance(60);
                    const size_t line = d.lineOf(d.caret);
                    // A plain move past the first or last line is left to the editor's taste.
                    if (!shift && ((down && line + 1 == d.lineCount()) || (!down && line == 0)))
                        return "(no move past the text's edge)";
                    input().key(prefix + (down ? "Down" : "Up"));
                    d.vertical(down, shift);
                    return prefix + (down ? "Down" : "Up");
                }
                default: {
                    const bool toEnd = random.chance(50);
                    input().key("ctrl+" + prefix + (toEnd ? "End" : "Home"));
                    d.place(toEnd ? d.text.size() : 0, shift);
                    return "ctrl+" + prefix + (toEnd ? "End" : "Home");
                }
            }
        }
        if (kind < 68) {
            input().key("ctrl+c");
            if (d.hasSelection()) m_clipboard = d.selected();
            return "ctrl+c";
        }
        if (kind < 72) {
            input().key("ctrl+x");
            if (d.hasSelection()) {
                m_clipboard = d.selected();
                d.replaceSelection("");
                edited(true);
            }
            return "ctrl+x";
        }
        if (kind < 79 && !m_clipboard.empty()) {
            PlainDocument after = d;
            after.replaceSelection(m_clipboard);
            if (after.lineCount() > kMostLines || after.longestLine() > kLongestLine)
                return "(no paste: it would not show whole)";
            input().key("ctrl+v");
            d = after;
            edited(true);
            return "ctrl+v";
        }
        if (kind < 86 && w.undoable) {
            input().key("ctrl+z");
            d = w.undoable->before;
            d.place(w.undoable->undoneCaret, false);
            w.redoable = w.undoable;
            w.undoable.reset();
            return "ctrl+z";
        }
        if (kind < 89 && w.redoable) {
            input().key("ctrl+shift+z");
            d = w.redoable->after;
            w.undoable = w.redoable;
            w.redoable.reset();
            return "ctrl+shift+z";
        }
        if (kind < 97 && d.hasSelection() &&
            d.selected().find_first_not_of('\n') != std::string::npos)
            return dragSelection(app, random);
        if (kind >= 97) {
            makeActive(app, 1 - m_current);
            return "to the other window";
        }
        // What was drawn could not be done here (nothing to paste, undo or drag): a move.
        input().key("End");
        d.place(d.lineEnd(d.caret), false);
        return "End";
    }

    // The selection dragged to another place of the same document, or into the other one.
    std::string dragSelection(App& app, RandomNumbers& random) {
        Window& from = current();
        PlainDocument& source = from.model;
        const bool across = random.chance(35);
        Window& to = across ? m_windows[1 - m_current] : from;
        PlainDocument& target = to.model;
        const std::string moved = source.selected();
        // Pressed on a selected character (not a line's end).
        size_t at = source.start();
        while (source.text[at] == '\n') ++at;
        const Point press = pointOf(from, source.lineOf(at), source.columnOf(at) + 0.5);
        // Dropped between two characters outside the selection (at a line's end, past it).
        std::vector<size_t> places;
        for (size_t p = 0; p <= target.text.size(); ++p)
            if (across || p < source.start() || p > source.end()) places.push_back(p);
        if (places.empty()) return "(no place to drop)";
        const size_t drop = places[random.below(places.size())];
        PlainDocument sourceAfter = source, targetAfter = across ? target : source;
        size_t landing = drop;
        if (!across) {
            sourceAfter.replaceSelection("");
            if (drop > source.end()) landing -= moved.size();
            targetAfter = sourceAfter;
        } else {
            sourceAfter.replaceSelection("");
        }
        targetAfter.place(landing, false);
        targetAfter.replaceSelection(moved);
        if (targetAfter.lineCount() > kMostLines || targetAfter.longestLine() > kLongestLine)
            return "(no drop: it would not show whole)";
        const size_t line = target.lineOf(drop);
        const bool atEnd = drop == target.lineEnd(drop);
        Point release = pointOf(to, line, static_cast<double>(target.columnOf(drop)));
        if (atEnd) release.x += 30;
        dragAtAHandsPace(press, release);
        // The pointer goes where it draws nothing over the text.
        input().moveTo({to.window.client.x + to.window.client.width - 30,
                        to.window.client.y + to.window.client.height - 20});
        if (across) {
            from.undoable.reset();
            from.redoable.reset();
            source = sourceAfter;
            const PlainDocument before = target;
            target = targetAfter;
            to.undoable = Step{before, target, drop};
            to.redoable.reset();
            m_current = 1 - m_current;
            m_otherChanged = true;
        } else {
            const PlainDocument before = source;
            source = targetAfter;
            from.undoable = Step{before, source, before.end()};
            from.redoable.reset();
        }
        (void)app;
        return std::string(across ? "dragged into the other window " : "dragged ") + shown(moved) +
               " to line " + std::to_string(line + 1) + ", column " +
               std::to_string(target.columnOf(drop));
    }

    // One session; fails as the file comment says.
    void runSession(uint64_t seed, uint64_t steps, std::chrono::seconds allowed) {
        m_seed = seed;
        m_recent.clear();
        m_kinds.clear();
        // The clipboard went with the program of the session before, which owned it.
        m_clipboard.clear();
        const std::vector<std::string> first = {"12+3", "7", "x = 4", "x*2"};
        const std::vector<std::string> second = {"40", "5 km", ""};
        m_windows.clear();
        m_windows.resize(2);
        m_windows[0].path = home().writeDocument("plain.numbera", first);
        m_windows[0].title = "plain.numbera";
        m_windows[1].path = home().writeDocument("other.numbera", second);
        m_windows[1].title = "other.numbera";
        for (size_t i = 0; i < 2; ++i) {
            const auto& lines = i == 0 ? first : second;
            for (size_t l = 0; l < lines.size(); ++l)
                m_windows[i].model.text += (l ? "\n" : "") + lines[l];
            m_windows[i].saved = m_windows[i].model.text;
        }
        auto app = launch({{m_windows[0].path, m_windows[1].path}});
        m_windows[1].window = placedWindow(*app, m_windows[1].title, {8, 40, 620, 560});
        m_windows[0].window = placedWindow(*app, m_windows[0].title, {652, 40, 620, 560});
        ASSERT_TRUE(activate(*app, m_windows[1].window.id));
        input().key("ctrl+Home");
        ASSERT_TRUE(activate(*app, m_windows[0].window.id));
        m_current = 0;
        m_rows.assign(2, {});
        for (size_t i = 0; i < 2; ++i)
            m_rows[i] = lineRowsInView(x(), m_windows[i].window, m_windows[i].model.lineCount());
        ASSERT_TRUE(calibrate(*app)) << "the caret could not be found to measure the text by: "
                                     << screenshot("plain-editing-calibration");
        RandomNumbers random(seed);
        const auto start = std::chrono::steady_clock::now();
        for (m_step = 1; m_step <= steps; ++m_step) {
            if (std::chrono::steady_clock::now() - start > allowed) break;
            m_otherChanged = false;
            const PlainDocument before = current().model;
            const std::string step = nextStep(*app, random);
            remember("#" + std::to_string(m_step) + " " + step + " → " + describe(current().model));
            ++m_kinds[step.substr(0, step.find(' '))];
            waitFor(0.3);
            std::string found;
            if (m_otherChanged) {
                const size_t now = m_current;
                makeActive(*app, 1 - now);
                found += disagreement(*app, current());
                makeActive(*app, now);
            }
            found += disagreement(*app, current());
            if (step == "ctrl+c" || step == "ctrl+x") {
                const auto copied = x().selectionText(Selection::clipboard);
                if (!m_clipboard.empty() && copied != m_clipboard)
                    found += "the clipboard holds " + shown(copied.value_or("(nothing)")) +
                             ", the model " + shown(m_clipboard) + "\n";
            }
            if (!found.empty()) {
                FAIL() << "at step " << m_step << " the window is not what a plain text editor "
                       << "would show ("
                       << screenshot("plain-editing-disagreement", &current().window) << "):\n"
                       << found << history() << app->describe();
            }
        }
        std::cout << "plain editing: seed " << seed << ", " << m_step - 1 << " steps in "
                  << std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " s:";
        for (const auto& [kind, count] : m_kinds) std::cout << " " << kind << " " << count;
        std::cout << std::endl;
        screenshot("plain-editing-end");
        input().key("ctrl+q");
        while (const auto question =
                   app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 5)) {
            ASSERT_TRUE(app->waitUntilActive(question->id)) << app->describe();
            input().key("d");
            waitFor(0.5);
        }
        EXPECT_TRUE(app->waitForExit(60)) << app->describe();
    }

    std::vector<Window> m_windows;
    size_t m_current = 0;
    std::string m_clipboard;
    bool m_otherChanged = false;
    std::vector<std::vector<int>> m_rows;
    double m_left = 0, m_advance = 0;
    uint64_t m_seed = 0, m_step = 0;
    std::deque<std::string> m_recent;
    // How many steps of each kind the session checked.
    std::map<std::string, uint64_t> m_kinds;
};

TEST_F(PlainEditing, RandomEditsDoWhatAPlainTextEditorDoes) {
    runSession(numberFromEnvironment("NUMBERA_EDITING_SEED", 61),
               std::numeric_limits<uint64_t>::max(),
               std::chrono::seconds(numberFromEnvironment("NUMBERA_EDITING_SECONDS", 90)));
}

TEST_F(PlainEditing, LongSessionsDoWhatAPlainTextEditorDoes) {
    const uint64_t steps = numberFromEnvironment("NUMBERA_EDITING_LONG", 0);
    if (steps == 0) GTEST_SKIP() << "NUMBERA_EDITING_LONG gives the steps of each long session";
    for (uint64_t seed : seedsFromEnvironment("NUMBERA_EDITING_SEEDS", "1,2,3")) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSession(seed, steps,
                   std::chrono::seconds(numberFromEnvironment("NUMBERA_EDITING_SECONDS", 86400)));
        if (HasFailure()) break;
    }
}

}  // namespace
