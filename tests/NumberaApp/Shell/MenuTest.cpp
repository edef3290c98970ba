// The menu bar: every command present, the ones not built yet disabled, the Developer menu
// only in developer mode, text size within 8 to 65 points.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "AppTestFixture.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBGlobalActionController.h"
#include "NBMathKey.h"
#include "NBMenuController.h"
#include "NBNumeralsWindowController.h"
#include "NBTextAttributes.h"
#include "QtSettings.h"

namespace {

class Menus : public AppTest {};

// The titles as shown, without the marks of their mnemonics.
QStringList menuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* action : bar->actions()) titles << QString(action->text()).remove('&');
    return titles;
}

TEST_F(Menus, TheMenuBarHoldsEveryCommandAndOnlyBuiltOnesAreEnabled) {
    NBAppController& app = launch();
    NBDocumentWindow* window = app.documents().newDocument();
    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(menuTitles(bar), QStringList({"File", "Edit", "Format", "View", "Window", "Help"}));
    // Each opens with Alt and a letter of its own.
    QStringList mnemonics;
    for (QAction* action : bar->actions()) mnemonics << action->text();
    EXPECT_EQ(mnemonics, QStringList({"&File", "&Edit", "F&ormat", "&View", "&Window", "&Help"}));
    NBMenuController& menus = app.menuController();
    EXPECT_FALSE(menus.hasDeveloperMenu());

    const char* enabled[] = {"newDocument:",
                             "openDocument:",
                             "openExampleDocument:",
                             "performClose:",
                             "saveDocument:",
                             "saveDocumentAs:",
                             "selectAll:",
                             "terminate:",
                             "makeFontBigger:",
                             "makeFontSmaller:",
                             "toggleReferenceSheet:",
                             "showWelcomeWindow:",
                             "showReferenceSheet:",
                             "watchIntroductionMovie:",
                             "goToWebsite:",
                             "sendFeedback:",
                             "submitBugReport:",
                             "showDisclaimerWindow:",
                             "showAboutPanel:",
                             "export:",
                             "saveDocumentAsPDFTo:",
                             "sendToMail:",
                             "printDocument:",
                             "showNumerals:",
                             "showPreferences:",
                             "checkForUpdate:",
                             "commentLine:",
                             "insertNewToken:",
                             "toggleThousandsSeperator:",
                             "toggleFormattingBarShown:",
                             "toggleNumberLineShown:",
                             "toggleStatisticsShown:",
                             "showBigAnswer:",
                             "showAnswerPalette:",
                             "toggleWindowToolbarShown:"};
    // Nothing to undo, cut, copy or paste, and one line has no subtotal: those act on nothing.
    // (The reference to the line above is there on the first line too, for a line put above.)
    const char* disabled[] = {"undo:",
                              "redo:",
                              "cut:",
                              "copy:",
                              "paste:",
                              "insertSubtotalOfSelectedLines:",
                              "copyResult:",
                              "copyUnformattedResult:",
                              "copyExpressionAndResult:",
                              "jumpAnswers:",
                              "clearLine:",
                              "clearAll:",
                              "speakAnswer:",
                              "stopSpeech:"};
    // As the menus show them when they open on the empty document, the active window.
    window->activateWindow();
    ASSERT_TRUE(pumpEventsUntil([&] { return window->isActiveWindow(); }));
    QApplication::clipboard()->clear();
    menus.validateMenuItems();
    for (const char* command : enabled) {
        ASSERT_NE(menus.action(command), nullptr) << command;
        EXPECT_TRUE(menus.action(command)->isEnabled()) << command;
    }
    for (const char* command : disabled) {
        ASSERT_NE(menus.action(command), nullptr) << command;
        // Where a speech engine is installed, the empty document's line may be spoken.
        if (std::string(command) == "speakSelectedLines:" &&
            NBDocumentController::speechAvailable())
            continue;
        EXPECT_FALSE(menus.action(command)->isEnabled()) << command;
    }
    // The empty document's line can be spoken where the machine has a speech engine.
    ASSERT_NE(menus.action("speakSelectedLines:"), nullptr);
    EXPECT_EQ(menus.action("speakSelectedLines:")->isEnabled(),
              NBDocumentController::speechAvailable());
    for (int tag : {0, 1, 2}) EXPECT_NE(menus.action("setBase:", tag), nullptr) << tag;
    for (int tag : {1, 2}) EXPECT_NE(menus.action("setTrigMode:", tag), nullptr) << tag;
    for (int tag : {0, 1, 2}) EXPECT_NE(menus.action("alignText:", tag), nullptr) << tag;
    for (int tag : {0, 1}) EXPECT_NE(menus.action("insertPreviousAnswer:", tag), nullptr) << tag;
    EXPECT_EQ(menus.action("newDocument:")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(menus.action("makeFontBigger:")->shortcut(), QKeySequence(QKeySequence::ZoomIn));

    EXPECT_EQ(menus.action("copyExpressionAndResult:")->text(), "Copy Expression && Result");
    window->resize(720, 160);
    saveScreenshot(bar, "menu-bar");
    saveScreenshot(window, "document-window-with-menu-bar");
    for (QAction* action : bar->actions()) {
        QMenu* menu = action->menu();
        menu->adjustSize();
        saveScreenshot(menu, "menu-" + menu->objectName());
    }
}

// The command table names each command once, with what it does and when it may: every item
// of every menu resolves to a handler and an enabling rule, and a name nobody performs (a
// misspelt one) is a fault of the table.
TEST_F(Menus, EveryCommandOfTheTableResolvesToAHandlerAndItsValidation) {
    settings().setObject("NBDeveloperMode", true);
    NBAppController& app = launch();
    NBMenuController& menus = app.menuController();
    const QStringList documentCommands = NBDocumentController::documentCommands();
    // Joined, so that a failure reads as the table's faults.
    const auto faults = [&](const std::vector<NBMenuController::Menu>& table) {
        return NBMenuController::tableFaults(table, documentCommands).join('\n').toStdString();
    };
    EXPECT_EQ(faults(menus.menus()), "");

    NBDocumentWindow* window = app.documents().newDocument();
    QStringList inMenuBar;
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions)
            if (action->menu())
                collect(action->menu()->actions());
            else if (!action->objectName().isEmpty())
                inMenuBar << action->objectName().section(QLatin1Char('#'), 0, 0);
    };
    collect(window->menuBar()->actions());
    std::set<QString> inTable;
    for (const NBMenuController::Item* item : NBMenuController::commandItems(menus.menus())) {
        const QString& name = item->command;
        inTable.insert(name);
        ASSERT_NE(menus.action(name, item->tag), nullptr) << name.toStdString();
        EXPECT_TRUE(inMenuBar.contains(name)) << name.toStdString();
        switch (item->target) {
            case NBMenuController::Target::Application:
                EXPECT_TRUE(item->perform) << name.toStdString();
                break;
            case NBMenuController::Target::Document:
                // The document performs it with the item's tag, and sets its state.
                EXPECT_TRUE(documentCommands.contains(name)) << name.toStdString();
                EXPECT_FALSE(item->perform || item->validate) << name.toStdString();
                break;
            case NBMenuController::Target::None:
                // Not built: present, and disabled whatever happens.
                menus.validateMenuItems();
                menus.enableDocumentCommands();
                EXPECT_FALSE(menus.action(name, item->tag)->isEnabled()) << name.toStdString();
                break;
        }
    }
    // The windows' own controls name commands too: each is one of the table's or the
    // document's.
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("documentToolbar"));
    ASSERT_NE(toolbar, nullptr);
    for (QAction* item : toolbar->actions()) {
        const QString name = item->objectName();
        if (item->isSeparator() || name == QLatin1String("toggleReferenceWindow:")) continue;
        EXPECT_TRUE(inTable.count(name) || documentCommands.contains(name)) << name.toStdString();
    }

    // A misspelt document command, an application command without its handler and a tag
    // given twice are each found.
    std::vector<NBMenuController::Menu> spoilt = menus.menus();
    std::vector<NBMenuController::Item>& edit = spoilt.at(1).items;
    ASSERT_EQ(spoilt.at(1).name, QStringLiteral("editMenu"));
    auto named = [&](const char* command) -> NBMenuController::Item& {
        for (NBMenuController::Item& item : edit)
            if (item.command == QLatin1String(command)) return item;
        throw std::runtime_error(command);
    };
    named("copyResult:").command = QStringLiteral("copyResults:");
    named("showPreferences:").perform = {};
    edit.push_back(edit.at(static_cast<size_t>(
        std::find_if(edit.begin(), edit.end(),
                     [](const NBMenuController::Item& item) { return item.tag == 1; }) -
        edit.begin())));
    EXPECT_EQ(
        NBMenuController::tableFaults(spoilt, documentCommands),
        QStringList({"copyResults: is no command of the document",
                     "showPreferences: has no handler", "insertPreviousAnswer:#1 stands twice"}));
}

// Alt and a menu's letter open the menu: none of the shipped keystroke replacements sits on
// one of those keys.
TEST_F(Menus, TheShippedKeystrokeReplacementsLeaveTheMenusLettersFree) {
    NBAppController& app = launch();
    const QString letters = app.menuController().menuMnemonics();
    EXPECT_EQ(letters, "feovwh");
    NBMathKeyController shipped;
    shipped.beginLife((root() + "/no-user-file.plist").toStdString(),
                      (resourcesFolder() + "/Mathkeys.plist").toStdString());
    ASSERT_FALSE(shipped.keystrokeReplacements().empty());
    for (const NBMathKey& key : shipped.keystrokeReplacements())
        EXPECT_EQ(NBMenuOpenedByKeyEvent(key.event(), letters.toStdU16String()), std::nullopt)
            << QString::fromStdU16String(key.desktopStringValue()).toStdString();
}

TEST_F(Menus, TheDeveloperMenuExistsOnlyInDeveloperMode) {
    settings().setObject("NBDeveloperMode", true);
    NBAppController& app = launch();
    EXPECT_TRUE(app.menuController().hasDeveloperMenu());
    NBDocumentWindow* window = app.documents().newDocument();
    EXPECT_TRUE(menuTitles(window->menuBar()).contains("Developer"));
    ASSERT_NE(app.menuController().action("runAsynchonousAppTests:"), nullptr);
}

TEST_F(Menus, NewAndTheTextSizeCommandsWork) {
    NBAppController& app = launch();
    NBMenuController& menus = app.menuController();
    menus.action("newDocument:")->trigger();
    menus.action("newDocument:")->trigger();
    ASSERT_EQ(app.documents().documents().size(), 2u);
    EXPECT_NE(app.documents().documents()[0]->windowTitle(),
              app.documents().documents()[1]->windowTitle());

    const int initial = NBTextAttributes::defaultTextViewFont().pointSize();
    menus.action("makeFontBigger:")->trigger();
    EXPECT_EQ(NBTextAttributes::defaultTextViewFont().pointSize(), initial + 1);
    EXPECT_TRUE(settings().stringForKey("NBDefaultFont").has_value());
    for (int i = 0; i < 80; ++i) menus.action("makeFontBigger:")->trigger();
    EXPECT_EQ(NBTextAttributes::defaultTextViewFont().pointSize(), 65);
    for (int i = 0; i < 80; ++i) menus.action("makeFontSmaller:")->trigger();
    EXPECT_EQ(NBTextAttributes::defaultTextViewFont().pointSize(), 8);
    menus.action("makeFontBigger:")->trigger();
    EXPECT_EQ(NBTextAttributes::defaultTextViewFont().pointSize(), 9);
}

// A window's own controls reach the commands that belong to the application, as the menus do.
TEST_F(Menus, TheToolbarsNumbersItemOpensTheNumbersWindow) {
    NBDocumentWindow* window = firstDocumentWindow();
    ASSERT_NE(window, nullptr);
    NBAppController& app = *this->app();
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("documentToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QAction* numbers = nullptr;
    for (QAction* item : toolbar->actions())
        if (item->objectName() == QLatin1String("showNumerals:")) numbers = item;
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(app.globalActions().loadedNumeralsWindow(), nullptr);
    numbers->trigger();
    ASSERT_TRUE(pumpEventsUntil([&] {
        NBNumeralsWindowController* numerals = app.globalActions().loadedNumeralsWindow();
        return numerals && numerals->isVisible();
    }));
}

TEST_F(Menus, AnUnreadableStoredFontFallsBackToTheInitialSize) {
    settings().setObject("NBDefaultFont", std::u16string(u"not a font"));
    EXPECT_EQ(NBTextAttributes::defaultTextViewFont().pointSize(),
              NBTextAttributes::kInitialFontSize);
}

}  // namespace
