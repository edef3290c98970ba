// The developer self-test: twenty documents of its own opened, a toolbar of one of them
// toggled, all of them closed, then a document's controllers freed with it — the user's windows
// and the application left as they were; and the update command, which only explains where
// updates come from.
#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QToolBar>

#include "AppTestFixture.h"
#include "NBAppTester.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentToolbar.h"
#include "NBDocumentWindow.h"
#include "NBMenuController.h"
#include "NBUpdateController.h"

namespace {

class SelfTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        settings().setObject("NBDeveloperMode", true);
    }
};

TEST_F(SelfTest, RunsItsSequenceOnItsOwnDocumentsAndLeavesTheUsersAsTheyWere) {
    LogRecorder log;
    NBAppController& app = launch();
    int mostOpen = 0;
    // The connections end with the case, before the application goes in its tear-down.
    QObject scope;
    QObject::connect(&app.documents(), &NBDocumentManager::documentsChanged, &scope, [&] {
        mostOpen = std::max<int>(mostOpen, static_cast<int>(app.documents().documents().size()));
    });
    // The user's document, edited, with a toolbar of its own.
    QPointer<NBDocumentWindow> users = app.documents().documents().front();
    users->document().makeDocumentDirty();
    QPointer<QToolBar> toolbar = users->addToolBar("tools");
    toolbar->show();
    const int before = static_cast<int>(app.documents().documents().size());
    auto* tester = new NBAppTester(app.documents());
    tester->setPause([](double) {});
    // As the menu command does: the application stays while the sequence closes its windows.
    tester->setKeepRunning(app.keepRunning());
    bool finished = false;
    int ends = 0;
    int leaks = -1;
    QObject::connect(&app, &NBAppController::lastWindowClosed, &scope, [&] { ++ends; });
    // The tester deletes itself once it has finished: its count is read as it finishes.
    QObject::connect(tester, &NBAppTester::finished, [&] {
        finished = true;
        leaks = tester->leaksFound();
    });
    QPointer<NBAppTester> alive = tester;
    tester->runAsychronousTests();
    ASSERT_TRUE(pumpEventsUntil([&] { return finished; }));
    EXPECT_EQ(leaks, 0);
    ASSERT_TRUE(pumpEventsUntil([&] { return alive.isNull(); }));
    pumpEventsFor(300);
    EXPECT_EQ(ends, 0) << "the application ended with the self-test";

    EXPECT_EQ(mostOpen, before + NBAppTester::kDocumentCount);
    // The user's window is open, still edited, its toolbar as it was.
    ASSERT_FALSE(users.isNull());
    EXPECT_TRUE(users->document().isDocumentEdited());
    ASSERT_FALSE(toolbar.isNull());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(app.documents().documents(), std::vector<NBDocumentWindow*>{users.data()});
    for (const char* line :
         {"Starting Asynchronous App Tests", "Starting Document Window Lifecycle Tests",
          "Opening Document 0 of 20", "Opening Document 19 of 20", "Finished opening windows",
          "Toggling Toolbars", "Closing windows", "Starting Deallocation Success Test",
          "Asynchronous Test Finished"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_TRUE(log.contains(std::string(67, '-') + "\n\n"));
    EXPECT_FALSE(log.contains("Opening Document 20 of 20"));
}

TEST_F(SelfTest, TogglingBeforeItOpenedADocumentOnlyWarns) {
    LogRecorder log;
    NBAppController& app = launch();
    NBDocumentWindow* users = app.documents().documents().front();
    NBAppTester tester(app.documents());
    tester.toggleToolbars();
    EXPECT_TRUE(log.contains("WARNING: No document found"));
    EXPECT_TRUE(users->toolbar()->isHidden());
}

TEST_F(SelfTest, TheToggleHidesAndShowsTheToolbarOfItsFirstDocument) {
    NBAppController& app = launch();
    NBAppTester tester(app.documents());
    tester.showDocument();
    NBDocumentWindow* own = app.documents().documents().back();
    NBDocumentToolbar* toolbar = own->toolbar();
    const bool shown = !toolbar->isHidden();
    tester.toggleToolbars();
    EXPECT_EQ(!toolbar->isHidden(), !shown);
    tester.toggleToolbars();
    EXPECT_EQ(!toolbar->isHidden(), shown);
    tester.closeAllDocuments();
    EXPECT_EQ(app.documents().documents().size(), 1u);
}

TEST_F(SelfTest, TheDeveloperMenuStartsIt) {
    LogRecorder log;
    NBAppController& app = launch();
    QAction* command = app.menuController().action("runAsynchonousAppTests:");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(log.contains("Starting Asynchronous App Tests"));
    // The sequence pauses in real time; the application quitting ends it cleanly.
}

TEST_F(SelfTest, CheckForUpdatesSaysThePackageManagerBringsThem) {
    NBAppController& app = launch();
    QAction* command = app.menuController().action("checkForUpdate:");
    ASSERT_NE(command, nullptr);
    NBDocumentWindow* window = app.documents().documents().front();
    window->activateWindow();
    expectModalDialog(true);
    QMessageBox* box = NBUpdateController::checkForUpdates(window);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("package manager"));
    EXPECT_TRUE(box->text().contains("never connects to the network"));
    saveScreenshot(box, "prefs-check-for-updates");
    box->accept();
    EXPECT_FALSE(NBUpdateController::automaticallyChecksForUpdates());
}

}  // namespace
