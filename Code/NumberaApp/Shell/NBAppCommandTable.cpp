/*
 * Builds the application's menus as plain data: a list of Menu values, each holding Items that
 * pair a title and a selector name with an optional shortcut and a target. Application items carry
 * their own handler and validator lambdas. These lambdas capture raw pointers to the controller,
 * its global actions, its document manager and its undo group, so those objects must outlive the
 * returned menus. Document items carry no handler and are performed and validated by the document.
 * The Developer menu is included only when developerMode is set.
 */
#include "NBAppCommandTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QUndoGroup>

#include "NBAppController.h"
#include "NBAppTester.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEditCommands.h"
#include "NBFileDialogFolders.h"
#include "NBFindPanel.h"
#include "NBGlobalActionController.h"
#include "NBMenuController.h"
#include "NBPreferencesWindowController.h"
#include "NBUpdateController.h"

namespace {

using Item = NBMenuController::Item;
using Menu = NBMenuController::Menu;
using Target = NBMenuController::Target;
using Handler = NBMenuController::Handler;
using Validator = NBMenuController::Validator;

// Sets the fields every item shares: the title is read as UTF-8 so that "…" survives, and the
// selector name is read as Latin-1.
Item item(const char* title, const char* name, QKeySequence shortcut, Target target) {
    Item item;
    item.title = QString::fromUtf8(title);
    item.command = QString::fromLatin1(name);
    item.shortcut = std::move(shortcut);
    item.target = target;
    return item;
}

// A command of the application: its handler, enabled while the validator (if any) allows.
Item command(const char* title, const char* name, QKeySequence shortcut, Handler perform,
             Validator validate = {}) {
    // The Application target is the one for which the item's own perform and validate are used.
    Item made = item(title, name, std::move(shortcut), Target::Application);
    made.perform = std::move(perform);
    made.validate = std::move(validate);
    return made;
}

// Overload for commands without a shortcut. It passes an empty QKeySequence to the full form.
Item command(const char* title, const char* name, Handler perform, Validator validate = {}) {
    return command(title, name, {}, std::move(perform), std::move(validate));
}

// A command of the document the commands act on, performed and validated by it.
Item document(const char* title, const char* name, QKeySequence shortcut = {}) {
    // A document item stores no handler, only the selector, which the document performs and
    // validates itself.
    return item(title, name, std::move(shortcut), Target::Document);
}

// Marks the item as one that shows a check state, such as "Thousands Separator".
Item checkable(Item item) {
    item.checkable = true;
    return item;
}

// An item of a document command that acts with its tag (a value to set, an answer's form).
Item tagged(const char* title, const char* name, int tag, bool isCheckable = true) {
    // The tag tells apart items that share a selector: the nine "setPrecision:" items carry the
    // tags 0 to 10. Items are checkable by default, and "Insert Previous Answer" passes false for
    // its two entries, tags 0 and 1.
    Item made = document(title, name);
    made.tag = tag;
    made.checkable = isCheckable;
    return made;
}

// Present and disabled: the feature is not built.
Item unbuilt(const char* title, const char* name) { return item(title, name, {}, Target::None); }

// Set only on New, Open… and Quit, the commands that need no document.
Item inEveryWindow(Item item) {
    item.inEveryWindow = true;
    return item;
}

// A default Item, with no title and no command, stands for a separator line.
Item separator() { return {}; }

// Stores the name of the filler, such as "openRecent", that supplies the submenu's items rather
// than a fixed list.
Item dynamicSubmenu(const char* title, const char* filler) {
    Item item;
    item.title = QString::fromUtf8(title);
    item.dynamicMenu = QString::fromLatin1(filler);
    return item;
}

// The submenu's items are moved into the parent item, which has no command of its own.
Item submenu(const char* title, std::vector<Item> items) {
    Item item;
    item.title = QString::fromUtf8(title);
    item.submenu = std::move(items);
    return item;
}

}  // namespace

std::vector<NBMenuController::Menu> NBAppCommandTable(NBAppController& app, bool developerMode) {
    // The pointers are copied into the lambdas below, so these objects must outlive every menu
    // built here.
    NBAppController* self = &app;
    NBGlobalActionController* actions = &app.globalActions();
    NBDocumentManager* documents = &app.documents();
    QUndoGroup* undoGroup = &app.undoGroup();
    // The commands of a document act on the one the user can see and worked in last (from
    // the Numbers window too); with none they are disabled.
    const auto onDocument = [documents](std::function<void(NBDocumentWindow&)> act) -> Handler {
        // The current document is looked up each time the command runs, not when the table is
        // built, so the command follows the window the user switched to. With no document it does
        // nothing.
        return [documents, act] {
            if (NBDocumentWindow* window = documents->currentDocument()) act(*window);
        };
    };
    // Evaluated each time the menu is validated: the command is enabled only while a current
    // document exists.
    const Validator hasDocument = [documents] { return documents->currentDocument() != nullptr; };
    // Used by Close and Minimize, which act on any active window, document or not.
    const Validator hasActiveWindow = [] { return QApplication::activeWindow() != nullptr; };
    // The text commands act on the window the user works in.
    const auto edit = [undoGroup, documents](const char* title, const char* name,
                                             QKeySequence shortcut) {
        // The same selector string, such as "undo:", drives both perform and validate, so
        // NBEditCommands dispatches both by name.
        const QString selector = QString::fromLatin1(name);
        return command(
            title, name, std::move(shortcut),
            [undoGroup, documents, selector] {
                // The current document may be null here, and it is passed on as it is.
                NBEditCommands::perform(selector, undoGroup, documents->currentDocument());
            },
            [undoGroup, documents, selector] {
                // The enabled state is also left to NBEditCommands, given the same undo group and
                // document.
                return NBEditCommands::validate(selector, undoGroup, documents->currentDocument());
            });
    };
    const auto find = [self, hasDocument](const char* title, const char* name,
                                          QKeySequence shortcut, auto act) {
        // act is a member-function pointer of NBFindPanel, such as &NBFindPanel::findNext. It is
        // called on the panel fetched from the controller at run time, and the command is enabled
        // only while a document exists.
        return command(
            title, name, std::move(shortcut), [self, act] { (self->findPanel().*act)(); },
            hasDocument);
    };
    // What the global actions do.
    const auto global = [actions](const char* title, const char* name, auto act,
                                  QKeySequence shortcut = {}) {
        // Global actions take no validator, so they are always enabled.
        return command(title, name, std::move(shortcut), [actions, act] { (actions->*act)(); });
    };

    // Menus appear in the order they are pushed: File, Edit, Format, View, Window, optionally
    // Developer, and then Help.
    std::vector<Menu> menus;
    menus.push_back(
        {QStringLiteral("File"),
         QStringLiteral("fileMenu"),
         {inEveryWindow(command("New", "newDocument:", QKeySequence::New,
                                [documents] { documents->newDocument(); })),
          inEveryWindow(command("Open…", "openDocument:", QKeySequence::Open,
                                [documents] {
                                    // The dialog starts in a folder derived from the current
                                    // document's file path, or from an empty path when there is no
                                    // document.
                                    NBDocumentWindow* current = documents->currentDocument();
                                    const QString path = QFileDialog::getOpenFileName(
                                        QApplication::activeWindow(), QString(),
                                        NBFileDialogStartFolder(current ? current->filePath()
                                                                        : QString()),
                                        QStringLiteral("Numbera (*.numbera)"));
                                    // A cancelled dialog returns an empty path, and nothing is
                                    // opened.
                                    if (path.isEmpty()) return;
                                    // The chosen path is noted before the document is opened.
                                    NBNoteFileDialogChoice(path);
                                    documents->openDocument(path);
                                })),
          dynamicSubmenu("Open Recent", "openRecent"),
          global("Open Example Document",
                 "openExampleDocument:", &NBGlobalActionController::openExampleDocument),
          separator(),
          command(
              "Close", "performClose:", QKeySequence(Qt::CTRL | Qt::Key_W),
              [] {
                  // Closes whatever window is active, not only document windows.
                  if (QWidget* window = QApplication::activeWindow()) window->close();
              },
              hasActiveWindow),
          command("Save", "saveDocument:", QKeySequence::Save,
                  onDocument([](NBDocumentWindow& window) { window.saveDocument(); }), hasDocument),
          command("Save As…", "saveDocumentAs:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  onDocument([](NBDocumentWindow& window) { window.saveDocumentAs(); }),
                  hasDocument),
          command("Revert to Saved", "revertDocumentToSaved:",
                  onDocument([](NBDocumentWindow& window) { window.revertDocumentToSaved(); }),
                  [documents] {
                      // Revert is enabled only for a document that has a file and unsaved edits.
                      // For example, an untitled edited document has nothing to revert to.
                      NBDocumentWindow* window = documents->currentDocument();
                      return window && !window->filePath().isEmpty() &&
                             window->document().isDocumentEdited();
                  }),
          separator(),
          command("Export…", "export:",
                  onDocument([](NBDocumentWindow& window) { window.document().exportDocument(); }),
                  hasDocument),
          command("Save as PDF…", "saveDocumentAsPDFTo:", onDocument([](NBDocumentWindow& window) {
                      window.document().saveDocumentAsPDFTo();
                  }),
                  hasDocument),
          command("Send to Mail", "sendToMail:",
                  onDocument([](NBDocumentWindow& window) { window.document().sendToMail(); }),
                  hasDocument),
          separator(),
          command("Page Setup…", "runPageLayout:",
                  onDocument([](NBDocumentWindow& window) { window.document().runPageLayout(); }),
                  hasDocument),
          command("Print…", "printDocument:", QKeySequence::Print,
                  onDocument([](NBDocumentWindow& window) {
                      window.document().printDocumentWithSettings({}, true);
                  }),
                  hasDocument),
          separator(), inEveryWindow(command("Quit", "terminate:", QKeySequence::Quit, [self] {
              self->terminate();
          }))}});
    // Every text command goes through edit, so undo and clipboard actions reach NBEditCommands
    // with the shared undo group.
    menus.push_back(
        {QStringLiteral("Edit"),
         QStringLiteral("editMenu"),
         {edit("Undo", "undo:", QKeySequence::Undo),
          edit("Redo", "redo:", QKeySequence::Redo),
          separator(),
          edit("Cut", "cut:", QKeySequence::Cut),
          edit("Copy", "copy:", QKeySequence::Copy),
          edit("Paste", "paste:", QKeySequence::Paste),
          edit("Select All", "selectAll:", QKeySequence::SelectAll),
          separator(),
          submenu(
              "Find",
              {find("Find…", "showFindPanel:", QKeySequence::Find, &NBFindPanel::showPanel),
               find("Find and Replace…", "showReplacePanel:", QKeySequence(Qt::CTRL | Qt::Key_H),
                    &NBFindPanel::showReplacePanel),
               find("Find Next", "findNext:", QKeySequence(Qt::CTRL | Qt::Key_G),
                    &NBFindPanel::findNext),
               find("Find Previous", "findPrevious:",
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), &NBFindPanel::findPrevious)}),
          separator(),
          document("Copy Result", "copyResult:"),
          document("Copy Raw Result", "copyUnformattedResult:"),
          document("Copy Expression & Result", "copyExpressionAndResult:"),
          separator(),
          tagged("Insert Previous Answer", "insertPreviousAnswer:", 0, false),
          tagged("Insert Previous Answer as Number", "insertPreviousAnswer:", 1, false),
          document("Insert Reference to Line Above", "insertNewToken:"),
          document("Insert Subtotal of Selected Lines", "insertSubtotalOfSelectedLines:"),
          document("Jump Answers into Text", "jumpAnswers:"),
          separator(),
          document("Comment Line", "commentLine:"),
          document("Clear Line", "clearLine:"),
          document("Clear All", "clearAll:"),
          separator(),
          submenu("Speech", {document("Speak Selected Lines", "speakSelectedLines:"),
                             document("Speak Answer", "speakAnswer:"),
                             document("Stop Speaking", "stopSpeech:")}),
          separator(),
          command("Preferences…", "showPreferences:", QKeySequence(Qt::CTRL | Qt::Key_Comma),
                  [self] {
                      // The preferences window is shown first. Only if it then has a window are
                      // the application shortcuts added to it, so menu keys still work there.
                      NBPreferencesWindowController& preferences = self->preferencesController();
                      preferences.show();
                      if (QWidget* window = preferences.window())
                          self->menuController().addApplicationShortcuts(window);
                  })}});
    // Some tags do not follow menu order. Scientific Notation lists Automatic 2, Always 1, Never
    // 0, and Text Alignment lists Left 0, Center 2, Right 1. The tag value, not the position, is
    // what the document receives.
    menus.push_back(
        {QStringLiteral("Format"),
         QStringLiteral("formatMenu"),
         {global("Make Text Bigger", "makeFontBigger:", &NBGlobalActionController::makeFontBigger,
                 QKeySequence::ZoomIn),
          global("Make Text Smaller", "makeFontSmaller:",
                 &NBGlobalActionController::makeFontSmaller, QKeySequence::ZoomOut),
          separator(),
          submenu("Decimal Places",
                  {tagged("0", "setPrecision:", 0), tagged("1", "setPrecision:", 1),
                   tagged("2", "setPrecision:", 2), tagged("3", "setPrecision:", 3),
                   tagged("4", "setPrecision:", 4), tagged("5", "setPrecision:", 5),
                   tagged("6", "setPrecision:", 6), tagged("8", "setPrecision:", 8),
                   tagged("10", "setPrecision:", 10)}),
          checkable(document("Thousands Separator", "toggleThousandsSeperator:")),
          submenu("Scientific Notation", {tagged("Automatic", "setNotationMode:", 2),
                                          tagged("Always", "setNotationMode:", 1),
                                          tagged("Never", "setNotationMode:", 0)}),
          submenu("Base", {tagged("Decimal", "setBase:", 0), tagged("Binary", "setBase:", 1),
                           tagged("Hexadecimal", "setBase:", 2)}),
          submenu("Trigonometry",
                  {tagged("Degrees", "setTrigMode:", 1), tagged("Radians", "setTrigMode:", 2)}),
          separator(),
          // Digits and signs typed while it is on are raised: an exponent.
          checkable(document("Superscript", "toggleSuperScriptMode:",
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P))),
          submenu("Text Alignment",
                  {tagged("Align Left", "alignText:", 0), tagged("Center", "alignText:", 2),
                   tagged("Align Right", "alignText:", 1)})}});
    // All these items are document commands with no shortcuts. The "toggle…" selectors name the
    // bar each one shows or hides.
    menus.push_back({QStringLiteral("View"),
                     QStringLiteral("viewMenu"),
                     {document("Show Toolbar", "toggleWindowToolbarShown:"),
                      document("Show Formatting Bar", "toggleFormattingBarShown:"),
                      document("Show Line Numbers", "toggleNumberLineShown:"),
                      document("Show Statistics Bar", "toggleStatisticsShown:"), separator(),
                      document("Show Big Answer", "showBigAnswer:"),
                      document("Show Answer Palette", "showAnswerPalette:")}});
    // Minimize acts on the active window. The remaining items are global actions, available
    // without a document.
    menus.push_back(
        {QStringLiteral("Window"),
         QStringLiteral("windowMenu"),
         {command(
              "Minimize", "performMiniaturize:",
              [] {
                  // Minimizes whatever window is active, as Close does.
                  if (QWidget* window = QApplication::activeWindow()) window->showMinimized();
              },
              hasActiveWindow),
          separator(),
          global("Numbers", "showNumerals:", &NBGlobalActionController::showNumeralsWindow),
          global("Quick Reference",
                 "toggleReferenceSheet:", &NBGlobalActionController::toggleReferenceSheet),
          global("Welcome to Numbera",
                 "showWelcomeWindow:", &NBGlobalActionController::showWelcomeWindow)}});
    // Present only in developer mode. Its two unbuilt items use Target::None, so they show but do
    // nothing.
    if (developerMode)
        menus.push_back({QStringLiteral("Developer"),
                         QStringLiteral("developerMenu"),
                         {command("Run Asynchronous App Tests", "runAsynchonousAppTests:",
                                  [self, documents] {
                                      // A tester is created for each run and given the document
                                      // manager and the controller.
                                      auto* tester = new NBAppTester(*documents, self);
                                      // Its documents all close on the way: the application
                                      // waits for its end.
                                      tester->setKeepRunning(self->keepRunning());
                                      // The handler returns once the tests are started. The tests
                                      // continue asynchronously with the keep-running state copied
                                      // from the controller.
                                      tester->runAsychronousTests();
                                  }),
                          unbuilt("Reset Typing Attributes", "doSomething:"),
                          unbuilt("Text Do Something", "textDoSomething:")}});
    // "General Examples" uses the same selector and action as File's "Open Example Document".
    menus.push_back(
        {QStringLiteral("Help"),
         QStringLiteral("helpMenu"),
         {global("Numbera Quick Reference", "showReferenceSheet:",
                 &NBGlobalActionController::showReferenceSheet, QKeySequence::HelpContents),
          global("General Examples",
                 "openExampleDocument:", &NBGlobalActionController::openExampleDocument),
          global("Watch Introduction Video",
                 "watchIntroductionMovie:", &NBGlobalActionController::watchIntroductionMovie),
          global("Numbera Website", "goToWebsite:", &NBGlobalActionController::goToWebsite),
          separator(),
          global("Send Feedback…", "sendFeedback:", &NBGlobalActionController::sendFeedback),
          global("Report a Bug…", "submitBugReport:", &NBGlobalActionController::submitBugReport),
          separator(),
          global("Disclaimer",
                 "showDisclaimerWindow:", &NBGlobalActionController::showDisclaimerWindow),
          command("Check for Updates…", "checkForUpdate:",
                  [] { NBUpdateController::checkForUpdates(QApplication::activeWindow()); }),
          separator(),
          global("About Numbera", "showAboutPanel:", &NBGlobalActionController::showAboutPanel)}});
    // Returned by value. The closures inside still hold the raw pointers captured above.
    return menus;
}
