// Launches in order: the launch count, the welcome window on the first launch and the
// untitled-document rule, restoration of the documents open at quit.
#include <QFile>
#include <QMenuBar>

#include "AppTestFixture.h"
#include "NBAppController.h"
#include "NBDialogsController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBUserDefaultsController.h"
#include "QtSettings.h"

namespace {

class Launch : public AppTest {};

TEST_F(Launch, TheFirstLaunchGreetsAndTheSecondOpensOneUntitledDocument) {
    // The fixture starts from fresh settings, so this is launch number 1: the welcome window shows
    // instead of a document.
    NBAppController& first = launch();
    EXPECT_EQ(NBUserDefaultsController::numberOfLaunches(), 1);
    EXPECT_TRUE(NBUserDefaultsController::isFirstLaunch());
    ASSERT_NE(first.dialogs().welcomeWindow(), nullptr);
    EXPECT_TRUE(first.dialogs().welcomeWindow()->isVisible());
    EXPECT_TRUE(first.documents().documents().empty());
    // The welcome window shows by itself once.
    EXPECT_FALSE(NBUserDefaultsController::showsWelcomeWindowOnLaunch());
    // The launching phase is over by the time launch() returns control to the test.
    EXPECT_FALSE(first.isLaunching());
    saveScreenshot(first.dialogs().welcomeWindow(), "welcome-window");
    quit();

    NBAppController& second = launch();
    EXPECT_EQ(NBUserDefaultsController::numberOfLaunches(), 2);
    // The count is checked twice: once through the defaults controller and once through the raw
    // settings key.
    EXPECT_EQ(settings().integerForKey("NBNumberOfLaunches"), 2);
    ASSERT_EQ(second.documents().documents().size(), 1u);
    // An empty file path marks the document as untitled.
    EXPECT_TRUE(second.documents().documents().front()->filePath().isEmpty());
    EXPECT_TRUE(second.documents().documents().front()->isVisible());
    EXPECT_TRUE(second.dialogs().welcomeWindow() == nullptr ||
                !second.dialogs().welcomeWindow()->isVisible());
    quit();

    // The count is in the file, not only in this process's store.
    QtSettings reread(settingsFile());
    // The settings are read again from the file that quit() wrote, so this checks what was saved,
    // not what is held in memory.
    EXPECT_EQ(reread.integerForKey("NBNumberOfLaunches"), 2);
}

TEST_F(Launch, ContinueOnTheWelcomeWindowOpensADocumentOnlyWhenNoneIsOpen) {
    NBAppController& app = launch();
    ASSERT_TRUE(app.documents().documents().empty());
    // With no document open, Continue creates one. The second Continue, after the welcome window
    // is shown again, finds one already open, so the count stays at 1.
    app.dialogs().continueToNumbera();
    EXPECT_EQ(app.documents().documents().size(), 1u);
    EXPECT_FALSE(app.dialogs().welcomeWindow()->isVisible());
    app.dialogs().showWelcomeWindow();
    app.dialogs().continueToNumbera();
    EXPECT_EQ(app.documents().documents().size(), 1u);
}

TEST_F(Launch, AWelcomeWindowTurnedOffIsNotShownAndTheFirstLaunchThenOpensADocument) {
    // When this is set before the launch, the welcome window is never created, and the first
    // launch falls back to opening a document.
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    EXPECT_TRUE(app.dialogs().welcomeWindow() == nullptr);
    EXPECT_EQ(app.documents().documents().size(), 1u);
}

TEST_F(Launch, DocumentsOpenAtQuitAreRestoredAndFilesOnTheCommandLineOpen) {
    const QString first = root() + "/first.numbera";
    const QString second = root() + "/second.numbera";
    for (const QString& path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both files get the same minimal version-0.6 document with a single line, "1+1". Only the
        // display names tell them apart.
        file.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6</version>"
            "</info><settings/><lines><line><expression>1+1</expression></line></lines>"
            "</data>\n");
    }
    // A file path given on the command line replaces the untitled document, so only that file
    // opens.
    NBAppController& app = launch({first});
    ASSERT_EQ(app.documents().documents().size(), 1u);
    EXPECT_EQ(app.documents().documents().front()->displayName(), "first.numbera");
    quit();

    // The second launch restores first.numbera, which was open at quit, and also opens
    // second.numbera from the command line. The expected order puts the restored document first.
    NBAppController& again = launch({second});
    QStringList names;
    for (auto* window : again.documents().documents()) names << window->displayName();
    EXPECT_EQ(names, QStringList({"first.numbera", "second.numbera"}));
    quit();

    // A restored file that has gone is skipped; the untitled rule then applies.
    QFile::remove(first);
    QFile::remove(second);
    NBAppController& last = launch();
    ASSERT_EQ(last.documents().documents().size(), 1u);
    EXPECT_TRUE(last.documents().documents().front()->filePath().isEmpty());
}

}  // namespace
