// A case of the real program on the tests' desktop: a fresh home, the shared X server, the
// keyboard and mouse, and the pictures of what it checks.
#ifndef NUMBERA_TESTS_NUMBERA_DESKTOP_TEST_SUPPORT_H
#define NUMBERA_TESTS_NUMBERA_DESKTOP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccessibilityTree.h"
#include "DesktopServer.h"
#include "DesktopWaiting.h"
#include "DocumentAgreement.h"
#include "MenuReading.h"
#include "NumberaDesktop.h"
#include "TestCaseNames.h"
#include "TextGeometry.h"
#include "XInput.h"
#include "XSession.h"

// The contrast of two colours as the accessibility guidelines measure it (1 to 21).
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The processing window a long export, print or mail shows, once it does: its size is its own.
inline std::optional<Desktop::WindowInfo> processingWindow(Desktop::App& app, double seconds) {
    std::optional<Desktop::WindowInfo> process;
    Desktop::waitUntil(
        [&] {
            for (const Desktop::WindowInfo& w : app.windows())
                if (w.client.width == 268 && w.client.height == 67 + 22) process = w;
            return process.has_value();
        },
        seconds);
    return process;
}

class NumberaDesktopTest : public ::testing::Test {
  protected:
    // The Edit menu's items, separators left out: Undo, Redo, Cut, Copy, Paste, Select All,
    // Find, then Copy Result(s).
    static constexpr size_t kEditMenuCopyResult = 7;

    void SetUp() override {
        Desktop::Server& server = Desktop::Server::shared();
        ASSERT_TRUE(server.ok()) << server.error();
        m_x = std::make_unique<Desktop::XSession>(server.display());
        ASSERT_TRUE(m_x->ok());
        m_input = std::make_unique<Desktop::XInput>(*m_x);
        ASSERT_TRUE(m_input->ok());
        // Listening from before the launch: a menu is known as it opens.
        ASSERT_TRUE(tree().ok()) << tree().error();
    }

    // Every case fails on a fault the program told its log of, in any of its launches: a
    // fault is a fault whether or not what the case checks shows it.
    void TearDown() override {
        std::vector<std::string> logs = m_home.programLogs();
        for (const auto& other : m_otherHomes)
            for (const std::string& log : other->programLogs()) logs.push_back(log);
        for (const std::string& log : logs) {
            const std::vector<std::string> faults = Desktop::faultLines(Desktop::readFile(log));
            if (faults.empty()) continue;
            std::string shown;
            for (size_t i = 0; i < faults.size() && i < 10; ++i) shown += faults[i] + "\n";
            ADD_FAILURE() << faults.size() << " fault line(s) in the program's log " << log << ":\n"
                          << shown;
        }
    }

    // A launch of the program in the case's home.
    std::unique_ptr<Desktop::App> launch(const Desktop::App::Options& options = {}) {
        return std::make_unique<Desktop::App>(m_home, *m_x, options);
    }
    // The window titled so, active, so that keys go to it; fails the case when it never shows.
    Desktop::WindowInfo activeWindowTitled(Desktop::App& app, const std::string& title) {
        const auto window = app.waitForTitle(title);
        if (!window) {
            ADD_FAILURE() << "no window titled \"" << title << "\": " << app.describe();
            return {};
        }
        EXPECT_TRUE(activate(app, window->id)) << app.describe();
        return *window;
    }
    // Activates the window and waits until it stays active: a program still starting may
    // activate a window of its own just after.
    bool activate(Desktop::App& app, Desktop::WindowId window) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_x->activate(window);
            if (!app.waitUntilActive(window)) continue;
            Desktop::waitFor(0.3);
            if (m_x->activeWindow() == window) return true;
        }
        return false;
    }
    // The window titled so, active, once the manager has put its client area there.
    Desktop::WindowInfo placedWindow(Desktop::App& app, const std::string& title,
                                     const Desktop::Rect& client) {
        Desktop::WindowInfo window = activeWindowTitled(app, title);
        m_x->moveResize(window.id, client);
        Desktop::waitUntil([&] {
            const auto now = m_x->window(window.id);
            return now && now->client.width == client.width && now->client.height == client.height;
        });
        Desktop::waitFor(0.4);
        if (const auto now = m_x->window(window.id)) window = *now;
        return window;
    }
    // The first window of the program not titled `except`, made active.
    Desktop::WindowInfo activeWindowOtherThan(Desktop::App& app, const std::string& except) {
        const auto window =
            app.waitForWindow([&](const Desktop::WindowInfo& w) { return w.title != except; }, 20);
        if (!window) {
            ADD_FAILURE() << "no window besides \"" << except << "\": " << app.describe();
            return {};
        }
        EXPECT_TRUE(activate(app, window->id)) << app.describe();
        return *window;
    }
    // Presses at `from` and drags to `to` at a hand's pace: past the drag distance in small
    // steps, then to the place, where the window answers where the drop would go before the
    // button comes up.
    void dragAtAHandsPace(Desktop::Point from, Desktop::Point to) {
        m_input->moveTo(from);
        Desktop::waitFor(0.3);
        m_input->press();
        for (int step = 1; step <= 4; ++step) m_input->moveTo({from.x + 4 * step, from.y});
        Desktop::waitFor(0.3);
        const Desktop::Point start{from.x + 16, from.y};
        for (int step = 1; step <= 20; ++step) {
            m_input->moveTo(
                {start.x + (to.x - start.x) * step / 20, start.y + (to.y - start.y) * step / 20});
            Desktop::waitFor(0.03);
        }
        Desktop::waitFor(0.4);
        m_input->moveTo({to.x + 1, to.y});
        Desktop::waitFor(0.4);
        m_input->release();
        Desktop::waitFor(0.8);
    }
    // A menu of the menu bar opened from the keyboard, once it shows drawn with at least
    // `items` items: Alt opens the bar at its first menu, `across` steps right (left when
    // negative) reach the menu, and Down opens it on its first item. An Alt that the bar
    // misses (a window just made active can take focus events between Alt's press and
    // release) sends the keys after it to the text; those only move the caret, so a menu
    // that does not show is opened again. Empty when it never showed.
    std::optional<Desktop::OpenMenu> openMenuFromKeyboard(int across, size_t items = 1,
                                                          pid_t program = 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                std::cout << "the menu bar missed its keys; opening the menu again" << std::endl;
                Desktop::closeMenus(*m_x, *m_input, program);
            }
            m_input->key("alt");
            if (across) m_input->key(across > 0 ? "Right" : "Left", std::abs(across));
            m_input->key("Down");
            if (auto menu = Desktop::waitForDrawnMenu(*m_x, program, items, 10)) return menu;
        }
        return std::nullopt;
    }
    // A menu of the active window's menu bar found by its title (or the bar's item at `index`),
    // as the program's tree names the bar's items, and opened, once it shows at least `items`
    // items. Empty when the menu never showed.
    std::optional<Desktop::OpenMenu> openMenuFromBar(const std::string& title, size_t items = 1,
                                                     pid_t program = 0) {
        return openMenuFromBar([&](size_t, const std::string& name) { return name == title; },
                               items, program);
    }
    std::optional<Desktop::OpenMenu> openMenuFromBar(size_t index, size_t items = 1,
                                                     pid_t program = 0) {
        return openMenuFromBar([&](size_t at, const std::string&) { return at == index; }, items,
                               program);
    }
    // A menu item chosen with the mouse by the titles the user reads: the menu bar's menu, its
    // item, and for an item that opens a submenu the submenu's item ({"Format", "Decimal
    // Places", "2"}). False, with the case failed, when a menu or an enabled item is missing.
    bool chooseFromMenu(const std::vector<std::string>& titles, pid_t program = 0) {
        auto menu = openMenuFromBar(titles.front(), 1, program);
        if (!menu) {
            ADD_FAILURE() << "the menu " << titles.front() << " never opened ("
                          << screenshot("menu-never-opened") << ")";
            return false;
        }
        for (size_t level = 1; level < titles.size(); ++level) {
            const auto row = menu->item(titles[level]);
            if (!row || !menu->items[*row].enabled) {
                ADD_FAILURE() << "no enabled item " << titles[level] << " in "
                              << ::testing::PrintToString(menu->titles()) << " (pattern "
                              << menu->pattern() << ")";
                Desktop::closeMenus(*m_x, *m_input, program);
                return false;
            }
            m_input->click(menu->items[*row].area.center());
            if (level + 1 == titles.size()) break;
            menu = Desktop::waitForMenu(*m_x, program, level + 1);
            if (!menu) {
                ADD_FAILURE() << titles[level] << " opened no menu";
                Desktop::closeMenus(*m_x, *m_input, program);
                return false;
            }
        }
        return true;
    }
    // The modal question on a window of the program, once it shows.
    std::optional<Desktop::WindowInfo> waitForQuestion(Desktop::App& app) {
        return waitForQuestionWithin(app, 20);
    }
    // Answers the question that shows with a key ("d" for Don't Save, "s" for Save).
    void answerQuestion(Desktop::App& app, const std::string& key) {
        const auto question = waitForQuestion(app);
        ASSERT_TRUE(question) << "no question: " << app.describe();
        ASSERT_TRUE(app.waitUntilActive(question->id)) << app.describe();
        m_input->key(key);
    }

    // Ctrl+Q, each question about an edited document answered with Don't Save; false when the
    // program did not end. A question may come a while after the keys (a long document's on a
    // loaded machine): each one that shows before the program ends is answered.
    bool quitWithoutSaving(Desktop::App& app, double seconds = 90) {
        m_input->key("ctrl+q");
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!app.waitForExit(1)) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (const auto question = waitForQuestionWithin(app, 1)) {
                app.waitUntilActive(question->id);
                m_input->key("d");
                Desktop::waitFor(0.5);
            }
        }
        return true;
    }
    std::optional<Desktop::WindowInfo> waitForQuestionWithin(Desktop::App& app, double seconds) {
        return app.waitForWindow([](const Desktop::WindowInfo& w) { return w.hasState("MODAL"); },
                                 seconds);
    }

    // What the clipboard holds once the program has taken in the input that copies; empty
    // when nothing was copied in time.
    std::string clipboardAfter(const std::function<void()>& copy, double seconds = 20) {
        m_x->setSelectionText(Desktop::Selection::clipboard, "(nothing copied)");
        copy();
        std::optional<std::string> copied;
        Desktop::waitUntil(
            [&] {
                copied = m_x->selectionText(Desktop::Selection::clipboard);
                return copied && *copied != "(nothing copied)";
            },
            seconds);
        return copied && *copied != "(nothing copied)" ? *copied : std::string();
    }
    // Ctrl+S, and the document as the previewer reads it once the title loses its "*".
    std::string savedWithCtrlS(Desktop::App& app, const std::string& path,
                               const std::string& title) {
        m_input->key("ctrl+s");
        EXPECT_TRUE(
            app.waitForWindow([&](const Desktop::WindowInfo& w) { return w.title == title; }, 60))
            << app.describe();
        return m_home.previewText(path);
    }

    // What the window shows of its whole document, as the user copies it: Ctrl+A, then the
    // text's menu's Copy Expression & Result and Edit ▸ Copy Results (its eighth item while the
    // text is selected and the clipboard holds text). Both copy only lines with answers: a text
    // without any is copied as it shows (Ctrl+C), and answers nothing. The document's window is
    // active. A long document's copy is waited for longer.
    Desktop::ShownDocument shownDocument(const Desktop::WindowInfo& window,
                                         double copySeconds = 5) {
        Desktop::ShownDocument shown;
        m_input->key("ctrl+a");
        const std::string lines = clipboardAfter(
            [&] {
                // The key goes to the menu only once it shows; before, it would replace the text.
                if (rightClickForMenu(window.client.at(150, window.client.height - 80)))
                    m_input->key("e");
            },
            copySeconds);
        if (lines.empty()) {
            Desktop::closeMenus(*m_x, *m_input, window.pid);
            shown.expressionsAndResults =
                Desktop::copiedLines(clipboardAfter([&] { m_input->key("ctrl+c"); }, copySeconds));
            shown.results.assign(shown.expressionsAndResults.size(), std::string());
            return shown;
        }
        shown.expressionsAndResults = Desktop::copiedLines(lines);
        // Edit ▸ Copy Results, clicked where the menu shows it: the keys that walk a menu skip
        // its disabled items, and which are disabled (Undo, Redo, Cut) depends on the session.
        shown.results = Desktop::copiedLines(clipboardAfter(
            [&] { clickEditMenuItem(window, kEditMenuCopyResult); }, std::max(20.0, copySeconds)));
        return shown;
    }
    // The token editor once it shows and has the keys: keys sent while it is only showing
    // would go to the text under it. Empty when it never showed.
    std::optional<Desktop::WindowInfo> waitForTokenEditor(Desktop::App& app, double seconds = 10) {
        const auto editor = app.waitForWindow(
            [](const Desktop::WindowInfo& w) { return w.title == "Token Editor"; }, seconds);
        if (editor) app.waitUntilActive(editor->id, seconds);
        return editor;
    }
    // A right click that opens a menu, and the wait until it shows and is drawn: keys sent
    // before it shows would go to the window under it. False when none opened.
    bool rightClickForMenu(Desktop::Point at) {
        m_input->rightClick(at);
        return Desktop::waitForMenu(*m_x, 0).has_value();
    }
    // Clicks the Edit menu's item (the second of the bar, whatever the language), where the
    // menu shows it (the keys that walk a menu skip its disabled items, and which are disabled
    // depends on the session); no menu stays open after, so that the next keys reach the
    // window. False when it never showed.
    bool clickEditMenuItem(const Desktop::WindowInfo& window, size_t item) {
        const auto edit = openMenuFromBar([](size_t at, const std::string&) { return at == 1; },
                                          item + 1, window.pid, true);
        if (edit) {
            m_input->click(edit->items[item].area.center());
            Desktop::waitUntil([&] { return m_x->popupWindowsOf(window.pid).empty(); }, 5);
        }
        Desktop::closeMenus(*m_x, *m_input, window.pid);
        return edit.has_value();
    }
    // Saves the document (Ctrl+S) and answers how the window and the saved file, as the
    // previewer reads it, disagree: empty when they agree. A save that does not come is tried
    // once more after a click on the window's title bar, as a user would bring it forward: on
    // a loaded machine the keys of a window just made active by the manager have been seen to
    // miss it. The retry is said on the output, with a picture of the screen when it missed.
    std::string disagreementWithSavedFile(Desktop::App& app, const Desktop::WindowInfo& window,
                                          const std::string& path, const std::string& title,
                                          double copySeconds = 5) {
        const auto saved = [&](double seconds) {
            return app
                .waitForWindow([&](const Desktop::WindowInfo& w) { return w.title == title; },
                               seconds)
                .has_value();
        };
        std::string missed;
        Desktop::ShownDocument shown;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0) {
                missed = screenshot("not-saved-" + title);
                std::cout << "Ctrl+S did not save " << title << " (" << missed
                          << "); the window is clicked forward and the check made again: "
                          << app.describe() << std::endl;
                m_input->click(window.client.at(window.client.width / 2, -10));
                Desktop::waitUntil([&] { return m_x->activeWindow() == window.id; }, 5);
                Desktop::waitFor(0.5);
            }
            shown = shownDocument(window, copySeconds);
            if (!Desktop::closeMenus(*m_x, *m_input, app))
                return "a menu stayed open after copying what the window shows (" +
                       screenshot("menu-left-open-" + title) + "): " + app.describe();
            m_input->key("ctrl+s");
            if (saved(attempt == 0 ? 30 : 60)) break;
            if (attempt == 1)
                return "the document was not saved, twice (" + missed + ", " +
                       screenshot("not-saved-again-" + title) + "): " + app.describe();
        }
        const std::string csv = m_home.previewText(path, "csv");
        const auto file = Desktop::fileLinesFromCSV(csv);
        if (!file) return "the previewer read no lines: " + csv;
        return Desktop::disagreement(shown, *file);
    }

    // Types a whole path into the file panel that has the focus and confirms it with Return,
    // until the panel is gone or another window (a question, an alert) has the keys. The
    // proposed name is cleared first: a path typed over the selection can lose its leading "/"
    // on a loaded machine and land below the panel's folder. On a loaded machine the name
    // field's completer can show its list late and take the Return for a row of it, a folder:
    // the panel goes into that folder and clears the name. A user types the name again, and so
    // does this. No Escape is sent: one meant for a list that has gone meanwhile closes the
    // panel. The pointer waits in the screen's corner, so that no row comes up under it.
    void typePathIntoPanel(const std::string& path) {
        const Desktop::WindowId panel = m_x->activeWindow();
        m_input->moveTo({0, 0});
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                // Keys meant for the panel must not reach the window behind it.
                if (m_x->activeWindow() != panel) return;
                std::cout << "the file panel stayed after Return; the path typed again ("
                          << screenshot("file-panel-stayed") << ")" << std::endl;
            }
            m_input->key("ctrl+a");
            m_input->key("BackSpace");
            Desktop::waitFor(0.3);
            m_input->type(path);
            Desktop::waitFor(0.5);
            m_input->key("Return");
            if (Desktop::waitUntil([&] { return m_x->activeWindow() != panel; }, 10)) return;
        }
    }

    // The file panel that opens, confirmed with the name it proposes (the document's title in
    // its folder, the home); false when it stays open. Nothing is typed: on a loaded machine
    // keys typed into a panel still settling can go astray.
    bool confirmFilePanel(Desktop::App& app) {
        const auto panel = app.waitForWindow(
            [](const Desktop::WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); },
            20);
        if (!panel || !app.waitUntilActive(panel->id)) return false;
        const auto open = [&] {
            const auto shown = m_x->window(panel->id);
            return shown && shown->viewable;
        };
        for (int attempt = 0; attempt < 3 && open(); ++attempt) {
            Desktop::waitFor(1.0);
            m_input->key("Return");
            Desktop::waitUntil([&] { return !open(); }, 10);
        }
        return !open();
    }

    // File ▸ Export…, the format's key in the sheet, Save, and the file panel confirmed with the
    // name it proposes (the document's title in the home): the export is under way. The sheet
    // of a long document shows a while after it is asked for.
    void startExportThroughSheet(Desktop::App& app, const Desktop::WindowInfo& window,
                                 const std::string& key, double sheetSeconds = 20) {
        ASSERT_TRUE(activate(app, window.id)) << app.describe();
        chooseFromMenu({"File", "Export…"});
        const auto sheet = app.waitForWindow(
            [](const Desktop::WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); },
            sheetSeconds);
        ASSERT_TRUE(sheet) << app.describe();
        ASSERT_TRUE(app.waitUntilActive(sheet->id)) << app.describe();
        Desktop::waitFor(0.5);
        m_input->key(key);
        m_input->key("Return");
        // The panel follows once the sheet has gone.
        ASSERT_TRUE(Desktop::waitUntil([&] {
            const auto shown = m_x->window(sheet->id);
            return !shown || !shown->viewable;
        })) << app.describe();
        ASSERT_TRUE(confirmFilePanel(app)) << app.describe();
    }

    // Types the path into the file panel that opens on the program, once the panel has the
    // keys; false when none opened.
    bool typeIntoFilePanel(Desktop::App& app, const std::string& path) {
        const auto panel = app.waitForWindow(
            [](const Desktop::WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); },
            20);
        if (!panel || !app.waitUntilActive(panel->id)) return false;
        Desktop::waitFor(0.3);
        typePathIntoPanel(path);
        return true;
    }

    // Seconds from now until the program answers a ping again; fails the case past `limit`. A
    // frozen event loop answers nothing, while its window keeps its title. A limit leaves a
    // loaded machine's sanitizer build many times what the program takes today, and is still
    // a fraction of what the faults it guards against took.
    double secondsUntilResponsive(Desktop::App& app, double limit = 15) {
        const auto start = std::chrono::steady_clock::now();
        const bool answered = Desktop::waitUntil([&] { return app.answersPing(1); }, limit);
        EXPECT_TRUE(answered) << "no answer within " << limit << " s: " << app.describe();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Where a document window's answer column begins on the screen: the first of its coloured
    // pixels right of the divider, in the empty part of the window below the lines; 0 when it
    // is not found.
    int answerColumnLeft(const Desktop::WindowInfo& window) {
        // The column's colours while its window is active and while it is not.
        const QColor active = QColor::fromRgbF(0.914f, 0.934f, 0.982f);
        const QColor inactive = QColor::fromRgbF(0.91f, 0.91f, 0.91f);
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
                   std::abs(a.blue() - b.blue()) <= 3;
        };
        const int y = window.client.y + window.client.height - 60;
        const QImage row = m_x->capture({window.client.x, y, window.client.width, 1});
        int at = row.width() - 25;
        if (at < 0) return 0;
        const QColor column = row.pixelColor(at, 0);
        if (!near(column, active) && !near(column, inactive)) return 0;
        while (at > 0 && near(row.pixelColor(at - 1, 0), column)) --at;
        return window.client.x + at;
    }
    // The window's rows of lines, at least as many as asked for; a screenshot when none show.
    std::vector<int> lineRows(const Desktop::WindowInfo& window, size_t count) {
        const std::vector<int> found = Desktop::lineRowsInView(*m_x, window, count);
        EXPECT_TRUE(found.empty() || found.back() != 0) << screenshot("no-line-rows", &window);
        return found;
    }
    // The window of the document, active, with its answers painted.
    Desktop::WindowInfo openedWindow(Desktop::App& app, const std::string& title) {
        const Desktop::WindowInfo window = activeWindowTitled(app, title);
        Desktop::waitUntil([&] { return answerColumnLeft(window) > 0; }, 20);
        Desktop::waitFor(0.5);
        if (const auto now = m_x->window(window.id)) return *now;
        return window;
    }

    // Saves a picture of the window (or the screen) and answers its path.
    std::string screenshot(const std::string& name, const Desktop::WindowInfo* window = nullptr) {
        Desktop::waitFor(0.2);  // a repaint on its way lands first
        return Desktop::saveScreenshot(window ? m_x->capture(*window) : m_x->captureScreen(), name);
    }

    // The picture of the window as it is now (the screen when it is gone).
    std::string screenshotOf(const std::string& name, Desktop::WindowId window) {
        const auto now = m_x->window(window);
        return screenshot(name, now ? &*now : nullptr);
    }

    // Window ▸ Numbers from the active document, its client area moved to `place`: the
    // window as it settled there.
    Desktop::WindowInfo openNumbersWindow(Desktop::App& app, const Desktop::Rect& place) {
        chooseFromMenu({"Window", "Numbers"});
        const Desktop::WindowInfo numbers = activeWindowTitled(app, "Numbers");
        m_x->moveResize(numbers.id, place);
        Desktop::waitFor(0.8);
        const auto settled = m_x->window(numbers.id);
        return settled ? *settled : numbers;
    }
    // The category the Numbers window's list has chosen, as the tree names it; empty for none.
    std::string numbersCategory(const Desktop::WindowInfo& numbers) {
        const Desktop::Accessible list = shownElement(numbers, ATSPI_ROLE_LIST, "");
        for (const Desktop::Accessible& item : list.children())
            if (item.states().has(ATSPI_STATE_SELECTED)) return item.name();
        return {};
    }
    // The "+" of the Numbers window's bottom bar, where it shows.
    std::optional<Desktop::Point> numbersAddButton(const Desktop::WindowInfo& numbers) {
        const Desktop::Accessible add = shownElement(numbers, ATSPI_ROLE_PUSH_BUTTON, "+");
        if (!add) return std::nullopt;
        return add.extents().center();
    }
    // The titles of the rows the Numbers window's table shows (its Name column, top to bottom),
    // once `settled` holds of them; as they are after a while when it never does.
    std::vector<std::string> numbersRows(
        const Desktop::WindowInfo& numbers,
        const std::function<bool(const std::vector<std::string>&)>& settled) {
        std::vector<std::string> rows;
        Desktop::waitUntil([&] {
            rows.clear();
            const ShownTable table = shownTable(numbers, 2);
            const int name = table.column("Name");
            for (const auto& row : table.rows)
                if (name >= 0 && static_cast<size_t>(name) < row.size())
                    rows.push_back(row[static_cast<size_t>(name)].name());
            return name >= 0 && settled(rows);
        });
        return rows;
    }
    // A table as the tree shows it: its columns' titles and its cells, row by row.
    struct ShownTable {
        Desktop::Accessible table;
        std::vector<std::string> columns;
        std::vector<std::vector<Desktop::Accessible>> rows;
        // The index of the column titled so; -1 for none.
        int column(const std::string& title) const {
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i] == title) return static_cast<int>(i);
            return -1;
        }
        // The cell of the row in the column titled so; null when either is missing.
        Desktop::Accessible cell(size_t row, const std::string& title) const {
            const int at = column(title);
            if (row >= rows.size() || at < 0 || static_cast<size_t>(at) >= rows[row].size())
                return {};
            return rows[row][static_cast<size_t>(at)];
        }
    };
    // The first table that shows in the window (named so, unless `name` is empty), read once.
    ShownTable shownTable(const Desktop::WindowInfo& window, double seconds = 10,
                          const std::string& name = "") {
        ShownTable shown;
        shown.table = shownElement(window, ATSPI_ROLE_TABLE, name, seconds);
        bool rowHeaders = false;
        for (const Desktop::Accessible& child : shown.table.children()) {
            switch (child.role()) {
                case ATSPI_ROLE_TABLE_COLUMN_HEADER:
                    shown.columns.push_back(child.name());
                    break;
                case ATSPI_ROLE_TABLE_ROW_HEADER:
                    rowHeaders = true;
                    shown.rows.emplace_back();
                    break;
                case ATSPI_ROLE_TABLE_CELL:
                    // Without row headers a row ends where the columns do.
                    if (shown.rows.empty() ||
                        (!rowHeaders && shown.rows.back().size() >= shown.columns.size()))
                        shown.rows.emplace_back();
                    shown.rows.back().push_back(child);
                    break;
                default:
                    break;
            }
        }
        return shown;
    }
    // Where a document's text begins: the first row of coloured glyphs below the menu bar
    // (it moves down by the toolbar's height); -1 for none.
    int firstTextRow(const Desktop::WindowInfo& window) {
        const QImage text =
            m_x->capture(Desktop::Rect{window.client.x + 30, window.client.y + 26, 120, 100});
        for (int y = 0; y < text.height(); ++y) {
            int ink = 0;
            for (int x = 0; x < text.width(); ++x) {
                // Syntax colours; frames and the caret are grey.
                const QColor c = text.pixelColor(x, y);
                ink += c.hslSaturation() > 100 && c.lightness() < 200;
            }
            if (ink >= 3) return y;
        }
        return -1;
    }

    // The element of the role (and the name, unless empty) that shows in the window, once it
    // does; null when none showed within the time.
    Desktop::Accessible shownElement(const Desktop::WindowInfo& window, AtspiRole role,
                                     const std::string& name, double seconds = 10) {
        return shownMatching(
            window,
            [&](const Desktop::Accessible& e) {
                return e.role() == role && (name.empty() || e.name() == name);
            },
            seconds);
    }
    // The button named so that shows in the window, whether it stays down when pressed (a
    // toggle, or a check box as a scope bar's buttons are) or not.
    Desktop::Accessible shownButton(const Desktop::WindowInfo& window, const std::string& name,
                                    double seconds = 10) {
        return shownMatching(
            window,
            [&](const Desktop::Accessible& e) {
                const AtspiRole role = e.role();
                return (role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON ||
                        role == ATSPI_ROLE_CHECK_BOX) &&
                       e.name() == name;
            },
            seconds);
    }
    // The first element that shows in the window and matches, once one does; null when none
    // showed within the time.
    Desktop::Accessible shownMatching(const Desktop::WindowInfo& window,
                                      const std::function<bool(const Desktop::Accessible&)>& match,
                                      double seconds = 10) {
        const Desktop::Accessible frame = accessibleWindow(window);
        Desktop::Accessible found;
        // What does not show hides what it holds: its parts are not looked through.
        const std::function<bool(const Desktop::Accessible&)> search =
            [&](const Desktop::Accessible& e) {
                if (!e.states().has(ATSPI_STATE_SHOWING) || e.extents().isEmpty()) return false;
                if (match(e)) {
                    found = e;
                    return true;
                }
                for (const Desktop::Accessible& child : e.children())
                    if (search(child)) return true;
                return false;
            };
        Desktop::waitUntil([&] { return search(frame); }, seconds);
        return found;
    }

    // The programs' accessibility trees on the tests' desktop.
    static Desktop::AccessibilityTree& tree() { return Desktop::Server::shared().accessibility(); }
    // The window's element in its program's tree: the one at the window's place.
    Desktop::Accessible accessibleWindow(const Desktop::WindowInfo& window) {
        const Desktop::Accessible root = tree().application(window.pid, 20);
        Desktop::Accessible found;
        Desktop::waitUntil([&] {
            for (const Desktop::Accessible& frame : root.children()) {
                const Desktop::Rect at = frame.extents();
                if (at.x == window.client.x && at.y == window.client.y &&
                    at.width == window.client.width && at.height == window.client.height)
                    found = frame;
            }
            return !found.isNull();
        });
        return found;
    }

    Desktop::XSession& x() { return *m_x; }
    Desktop::XInput& input() { return *m_input; }
    Desktop::Home& home() { return m_home; }
    // A home of another user on the same desktop, for a second instance with data folders of
    // its own; its launches fail the case on a fault as those of the case's home do.
    Desktop::Home& anotherHome() {
        m_otherHomes.push_back(std::make_unique<Desktop::Home>());
        return *m_otherHomes.back();
    }

  private:
    std::optional<Desktop::OpenMenu> openMenuFromBar(
        const std::function<bool(size_t, const std::string&)>& which, size_t items, pid_t program,
        bool byClick = false) {
        // The bar's titles as the tree names them; the menu opened from the keyboard, the way
        // that reaches a bar whatever its state. A command of the current line (Copy Result)
        // has its menu opened with a click on the title instead (`byClick`), and never from the
        // keyboard: keys the bar misses go to the text and move its caret, and the command would
        // act on another line. A busy program may take its time over the click, so it is tried
        // again, each time where the bar shows the title then.
        const auto findTitle = [&](std::optional<size_t>& index, Desktop::Rect& title) {
            Desktop::waitUntil(
                [&] {
                    const std::vector<Desktop::Accessible> menus =
                        Desktop::activeMenuBar(*m_x, program).children();
                    for (size_t i = 0; i < menus.size() && !index; ++i)
                        if (which(i, menus[i].name())) {
                            index = i;
                            title = menus[i].extents();
                        }
                    return index.has_value();
                },
                10);
        };
        std::optional<size_t> index;
        Desktop::Rect title;
        findTitle(index, title);
        if (!index) return std::nullopt;
        if (!byClick || title.isEmpty())
            return openMenuFromKeyboard(static_cast<int>(*index), items, program);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                std::cout << "a click on the menu's title opened nothing; clicking it again"
                          << std::endl;
                Desktop::closeMenus(*m_x, *m_input, program);
                index.reset();
                findTitle(index, title);
                if (!index || title.isEmpty()) return std::nullopt;
            }
            m_input->click(title.center());
            if (auto menu = Desktop::waitForDrawnMenu(*m_x, program, items, 20)) return menu;
        }
        return std::nullopt;
    }

    std::unique_ptr<Desktop::XSession> m_x;
    std::unique_ptr<Desktop::XInput> m_input;
    Desktop::Home m_home;
    std::vector<std::unique_ptr<Desktop::Home>> m_otherHomes;
};

#endif
