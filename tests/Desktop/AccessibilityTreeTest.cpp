// The accessibility tree of the test program's own windows, read over the desktop's bus as the
// checks read the real program's: windows, widgets and list rows found by role and name at the
// places the X server shows them, a field's text as typed through the X server, a menu bar's
// menus with their items' titles and states, showing while open; and the program's keys and
// clicks still arrive in the order they were made.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "AccessibilityTree.h"
#include "DesktopServer.h"
#include "DesktopWaiting.h"
#include "XInput.h"
#include "XSession.h"

namespace {

using namespace Desktop;

Rect screenRect(const QWidget* widget) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), widget->width(), widget->height()};
}

bool sameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The titles of a menu's items, separators left out, "!" before a disabled one and "*" before a
// checked one.
std::string itemsOf(const Accessible& menu) {
    std::string text;
    for (const Accessible& item : menu.children()) {
        if (item.role() == ATSPI_ROLE_SEPARATOR) continue;
        const AccessibleStates states = item.states();
        text += std::string(text.empty() ? "" : ", ") +
                (states.has(ATSPI_STATE_ENABLED) ? "" : "!") +
                (states.has(ATSPI_STATE_CHECKED) ? "*" : "") + item.name();
    }
    return text;
}

class AccessibilityTreeOfOwnWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_x.ok());
        ASSERT_TRUE(tree().ok()) << tree().error();
        m_window = new QMainWindow;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowTitle("Tree");
        QMenu* file = m_window->menuBar()->addMenu("&File");
        m_new = file->addAction("New");
        file->addSeparator();
        file->addAction("Not Now")->setEnabled(false);
        QAction* checked = file->addAction("Kept");
        checked->setCheckable(true);
        checked->setChecked(true);
        QMenu* edit = m_window->menuBar()->addMenu("&Edit");
        edit->addMenu("More")->addAction("Deeper");
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        m_field = new QLineEdit;
        m_field->setAccessibleName("Amount");
        m_list = new QListWidget;
        m_list->setAccessibleName("Units");
        m_list->addItems({"metre", "inch", "mile"});
        layout->addWidget(m_field);
        layout->addWidget(m_list);
        m_window->setCentralWidget(content);
        m_window->resize(420, 300);
        m_window->show();
        ASSERT_TRUE(waitUntil([&] { return m_window->isActiveWindow(); }) || activate());
    }

    void TearDown() override {
        if (m_window) m_window->close();
        waitFor(0.05);
    }

    bool activate() {
        for (const WindowInfo& info : m_x.visibleWindowsOf(static_cast<pid_t>(getpid())))
            if (info.title == "Tree") m_x.activate(info.id);
        return waitUntil([&] { return m_window->isActiveWindow(); });
    }

    static AccessibilityTree& tree() { return Server::shared().accessibility(); }
    Accessible window() {
        const Accessible root = tree().application(static_cast<pid_t>(getpid()), 10);
        return root.find([](const Accessible& e) { return e.name() == "Tree"; }, 1);
    }

    XSession m_x;
    XInput m_input{m_x};
    QPointer<QMainWindow> m_window;
    QAction* m_new = nullptr;
    QLineEdit* m_field = nullptr;
    QListWidget* m_list = nullptr;
};

// An element whose program takes every question and never answers.
class SilentElement : public QDBusVirtualObject {
  public:
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
    QString introspect(const QString&) const override { return {}; }
};

Accessible s_silent;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A program that never answers fails the case with what was asked of it, after the question's
// wait; it does not hold the case for ever, and each further question to it is given a moment
// only.
TEST_F(AccessibilityTreeOfOwnWindows, AProgramThatNeverAnswersFailsTheCaseInsteadOfHanging) {
    // The test program's own connection to the accessibility bus, as its toolkit names it.
    QDBusConnection own(QStringLiteral("a11y"));
    ASSERT_TRUE(own.isConnected());
    ASSERT_EQ(own.baseService().toStdString(), window().bus());
    SilentElement silent;
    ASSERT_TRUE(own.registerVirtualObject(QStringLiteral("/silent"), &silent));
    s_silent = Accessible(&tree(), window().bus(), "/silent");

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(s_silent.name(), ""), "never answered");
    EXPECT_LT(secondsSince(asked), 30);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(s_silent.role(), ATSPI_ROLE_INVALID);
    EXPECT_LT(secondsSince(again), 5);

    own.unregisterObject(QStringLiteral("/silent"));
    s_silent = {};
    // The program answers again, and is listened to as before.
    EXPECT_EQ(window().role(), ATSPI_ROLE_FRAME);
}

TEST_F(AccessibilityTreeOfOwnWindows, WidgetsAreFoundByNameWhereTheyShow) {
    const Accessible frame = window();
    ASSERT_FALSE(frame.isNull()) << tree().application(getpid(), 1).describe(2);
    EXPECT_EQ(frame.role(), ATSPI_ROLE_FRAME);
    EXPECT_TRUE(frame.states().has(ATSPI_STATE_ACTIVE));

    const Accessible field = frame.find([](const Accessible& e) { return e.name() == "Amount"; });
    ASSERT_FALSE(field.isNull()) << frame.describe();
    EXPECT_TRUE(sameRect(field.extents(), screenRect(m_field))) << field.extents().toString();
    m_input.click(field.extents().center());
    m_input.type("12 km");
    EXPECT_TRUE(waitUntil([&] { return field.text() == "12 km"; })) << field.text();
    EXPECT_EQ(field.caretOffset(), 5);

    const Accessible list = frame.findNamed(ATSPI_ROLE_LIST, "Units");
    ASSERT_FALSE(list.isNull()) << frame.describe();
    std::vector<std::string> rows;
    for (const Accessible& row : list.children()) rows.push_back(row.name());
    EXPECT_EQ(rows, (std::vector<std::string>{"metre", "inch", "mile"}));
    // A row clicked where the tree places it is the row chosen.
    m_input.click(list.children()[1].extents().center());
    EXPECT_TRUE(waitUntil([&] { return m_list->currentRow() == 1; }));
}

TEST_F(AccessibilityTreeOfOwnWindows, AMenuBarsMenuShowsWithItsItemsTitlesAndStatesWhileOpen) {
    const Accessible frame = window();
    const Accessible bar =
        frame.find([](const Accessible& e) { return e.role() == ATSPI_ROLE_MENU_BAR; }, 2);
    ASSERT_FALSE(bar.isNull()) << frame.describe(2);
    const std::vector<Accessible> titles = bar.children();
    ASSERT_EQ(titles.size(), 2u) << bar.describe(1);
    EXPECT_EQ(titles[0].name(), "File");
    const Accessible file = titles[0].children().at(0);
    EXPECT_EQ(file.role(), ATSPI_ROLE_POPUP_MENU);
    EXPECT_FALSE(file.states().has(ATSPI_STATE_SHOWING));
    // A menu's items are known before it opens.
    EXPECT_EQ(itemsOf(file), "New, !Not Now, *Kept");

    const pid_t self = static_cast<pid_t>(getpid());
    m_input.click(titles[0].extents().center());
    ASSERT_TRUE(waitUntil([&] { return file.states().has(ATSPI_STATE_SHOWING); }));
    EXPECT_TRUE(titles[0].states().has(ATSPI_STATE_FOCUSED)) << "the bar's open item";
    // The menu shows where the X server maps its popup, its items inside it.
    ASSERT_TRUE(waitUntil([&] { return m_x.popupWindowsOf(self).size() == 1; }));
    EXPECT_TRUE(sameRect(file.extents(), m_x.popupWindowsOf(self).back().client))
        << file.extents().toString();
    // An item clicked where the tree places it is the item chosen; the menu closes.
    int chosen = 0;
    QObject::connect(m_new, &QAction::triggered, [&] { ++chosen; });
    m_input.click(file.children().at(0).extents().center());
    EXPECT_TRUE(waitUntil([&] { return chosen == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !file.states().has(ATSPI_STATE_SHOWING); }));

    // A submenu shows over its menu, opened by its item, the item active.
    m_input.click(titles[1].extents().center());
    const Accessible edit = titles[1].children().at(0);
    ASSERT_TRUE(waitUntil([&] { return edit.states().has(ATSPI_STATE_SHOWING); }));
    m_input.key("Down");
    m_input.key("Right");
    const Accessible more = edit.children().at(0);
    const Accessible deeper = more.children().at(0);
    ASSERT_TRUE(waitUntil([&] { return deeper.states().has(ATSPI_STATE_SHOWING); }));
    EXPECT_TRUE(more.states().has(ATSPI_STATE_FOCUSED));
    EXPECT_EQ(itemsOf(deeper), "Deeper");
    m_input.key("Escape");
    m_input.key("Escape");
    EXPECT_TRUE(waitUntil([&] { return m_x.popupWindowsOf(self).empty(); }));
    EXPECT_FALSE(edit.states().has(ATSPI_STATE_SHOWING));
}

// Asking the tree leaves the program's input as it was: keys typed just before a click are
// handled before it, every time (a program that knows of an event listener passes each key
// through the accessibility registry first, and a click overtakes the keys).
TEST_F(AccessibilityTreeOfOwnWindows, KeysArriveInStepWithThePointer) {
    ASSERT_FALSE(window().isNull());
    QString seen;
    int clicks = 0;
    auto* button = new QPushButton("Read");
    m_window->centralWidget()->layout()->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [&] {
        seen = m_field->text();
        ++clicks;
    });
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
    for (int round = 1; round <= 10; ++round) {
        m_field->clear();
        m_field->setFocus();
        waitFor(0.05);
        m_input.type("12");
        m_input.click(screenRect(button).center());
        ASSERT_TRUE(waitUntil([&] { return clicks == round; }));
        EXPECT_EQ(seen.toStdString(), "12") << "round " << round;
    }
}

}  // namespace
