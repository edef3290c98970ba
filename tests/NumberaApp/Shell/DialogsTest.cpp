// The quick-reference window remembers its section; the welcome window's buttons; a missing
// page is a log line and leaves its window hidden.
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

#include "AppTestFixture.h"
#include "Diagnostics.h"
#include "NBAppController.h"
#include "NBDialogsController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBGlobalActionController.h"
#include "NBUserDefaultsController.h"

namespace {

// Adds nothing to AppTest; the tests below rely on its launch(), quit(), settings(),
// resourcesFolder() and pumpEventsFor().
class Dialogs : public AppTest {};

// Receives the URLs the application hands to the desktop.
class URLRecorder : public QObject {
    Q_OBJECT
  public:
    // Every URL passed to open, in call order, so each test can index them by the order of its
    // commands.
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls << url; }
};

// The section stored on close must be the one a fresh launch reopens, with the view scrolled away
// from the top.
TEST_F(Dialogs, TheReferenceWindowReturnsToTheSectionShownWhenItClosed) {
    NBAppController& app = launch();
    NBDialogsController& dialogs = app.dialogs();
    dialogs.showReferenceWindow();
    ASSERT_TRUE(dialogs.referenceWindowVisible());
    EXPECT_EQ(dialogs.referenceWindow()->windowTitle(), "Quick Reference");
    const auto first = dialogs.currentSectionID();
    ASSERT_TRUE(first.has_value());
    // Scroll to the page's last section, then close.
    QString last;
    // Tries the candidates in order and keeps the first one showSection accepts, so last holds a
    // section that was really shown; if none is accepted, the assert below stops the test.
    for (const char* candidate : {"currencies", "units", "numbers"})
        if (dialogs.showSection(candidate)) {
            last = candidate;
            break;
        }
    ASSERT_FALSE(last.isEmpty());
    // Lets queued events run so the scroll has landed before currentSectionID is read.
    pumpEventsFor(20);
    const auto shown = dialogs.currentSectionID();
    ASSERT_TRUE(shown.has_value());
    // The section must differ from the opening one, or the restore after relaunch could not be
    // told apart from the default.
    EXPECT_NE(*shown, *first);
    dialogs.referenceWindow()->close();
    // Closing stores the section as UTF-16 text under this key, hence the toStdU16String
    // comparison.
    EXPECT_EQ(NBUserDefaultsController::stringForKey("NBReferenceWindowSelectedSection"),
              shown->toStdU16String());
    // Quitting before the second launch means the section can only come from the stored setting,
    // not from the live controller.
    quit();

    NBAppController& again = launch();
    again.dialogs().showReferenceWindow();
    pumpEventsFor(20);
    EXPECT_EQ(again.dialogs().currentSectionID(), shown);
    // A scroll value above 0 shows the view actually moved to the section, not just that the ID
    // matches.
    EXPECT_GT(again.dialogs().referenceView()->verticalScrollBar()->value(), 0);
}

TEST_F(Dialogs, AStoredSectionThatIsNoPlainNameIsIgnored) {
    // Quotes, parentheses and a semicolon make this no plain name: the window still opens, but its
    // scroll stays at 0.
    settings().setObject("NBReferenceWindowSelectedSection", std::u16string(u"units'); alert('x"));
    NBAppController& app = launch();
    app.dialogs().showReferenceWindow();
    ASSERT_TRUE(app.dialogs().referenceWindowVisible());
    EXPECT_EQ(app.dialogs().referenceView()->verticalScrollBar()->value(), 0);
}

TEST_F(Dialogs, AMissingReferencePageIsALogLineAndTheWindowStaysHidden) {
    // Removed before launch, so showReferenceWindow finds no page, logs the warning and leaves the
    // window hidden.
    QFile::remove(resourcesFolder() + "/Reference/reference_index.html");
    LogRecorder log;
    NBAppController& app = launch();
    app.dialogs().showReferenceWindow();
    EXPECT_FALSE(app.dialogs().referenceWindowVisible());
    EXPECT_TRUE(log.contains("Warning! Could not find the quick reference page"));
}

TEST(ReferenceWindow, FixedWidthsForThreeLanguages) {
    EXPECT_EQ(NBDialogsController::referenceWindowWidthForLanguage("ja"), 558);
    EXPECT_EQ(NBDialogsController::referenceWindowWidthForLanguage("de"), 500);
    EXPECT_EQ(NBDialogsController::referenceWindowWidthForLanguage("ru"), 560);
    // Only ja, de and ru have fixed widths; any other language gives nullopt and keeps the
    // window's width free.
    EXPECT_EQ(NBDialogsController::referenceWindowWidthForLanguage("en"), std::nullopt);
    EXPECT_EQ(NBDialogsController::referenceWindowWidthForLanguage("fr"), std::nullopt);
}

TEST_F(Dialogs, TheGermanReferenceWindowHasItsFixedWidth) {
    settings().setObject("NBContentLanguage", int64_t(3));
    NBAppController& app = launch();
    // Equal minimum and maximum widths pin the window at 500, the width given for "de" above.
    EXPECT_EQ(app.dialogs().referenceWindow()->minimumWidth(), 500);
    EXPECT_EQ(app.dialogs().referenceWindow()->maximumWidth(), 500);
}

TEST_F(Dialogs, TheWelcomeWindowOpensTheExampleAndTheDisclaimer) {
    NBAppController& app = launch();
    QWidget* welcome = app.dialogs().welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    // The disclaimer window is created by this click, so it is checked for null before its
    // visibility and its non-empty text are tested.
    welcome->findChild<QPushButton*>("disclaimerButton")->click();
    ASSERT_NE(app.dialogs().disclaimerWindow(), nullptr);
    EXPECT_TRUE(app.dialogs().disclaimerWindow()->isVisible());
    EXPECT_FALSE(
        app.dialogs().disclaimerWindow()->findChild<QTextBrowser*>()->document()->isEmpty());

    // Opening the example hides the welcome window and leaves exactly one document open, with its
    // selection at location 0.
    welcome->findChild<QPushButton*>("openExampleButton")->click();
    EXPECT_FALSE(welcome->isVisible());
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* example = app.documents().documents().front();
    EXPECT_EQ(example->displayName(), "General Examples.numbera");
    EXPECT_EQ(example->selectedLocation(), 0);
    saveScreenshot(example, "example-document-placeholder");
}

TEST_F(Dialogs, AMissingExampleDocumentIsALogLine) {
    QFile::remove(resourcesFolder() + "/General Examples.numbera");
    LogRecorder log;
    NBAppController& app = launch();
    // Without the example file no window is made: the call returns null, the document list stays
    // empty and only the warning is logged.
    EXPECT_EQ(app.globalActions().openExampleDocument(), nullptr);
    EXPECT_TRUE(app.documents().documents().empty());
    EXPECT_TRUE(log.contains("Warning! Could not find general example document"));
}

TEST_F(Dialogs, MailAndWebCommandsHandTheirAddressesToTheDesktop) {
    URLRecorder recorder;
    NBAppController& app = launch();
    // Swaps the opener for one that records the URL and ignores the callback argument, so nothing
    // reaches the desktop.
    app.globalActions().setURLOpener(
        [&](const QUrl& url, const std::function<void()>&) { recorder.open(url); });
    app.globalActions().sendFeedback();
    app.globalActions().submitBugReport();
    app.globalActions().goToWebsite();
    app.globalActions().watchIntroductionMovie();
    ASSERT_EQ(recorder.urls.size(), 4);
    EXPECT_TRUE(recorder.urls[0].toString().startsWith("mailto:feedback@numbera.app?"));
    // FullyEncoded shows the spaces in the subject as %20, which is what this check matches.
    EXPECT_TRUE(
        recorder.urls[0].toString(QUrl::FullyEncoded).contains("SUBJECT=Numbera%202%20Feedback"))
        << recorder.urls[0].toString(QUrl::FullyEncoded).toStdString();
    EXPECT_TRUE(recorder.urls[1].toString().startsWith("mailto:bugs@numbera.app?"));
    EXPECT_EQ(recorder.urls[2].toString(), "https://numbera.app");
    EXPECT_EQ(recorder.urls[3].toString(), "https://numbera.app/numbera/videos/introduction");
}

TEST_F(Dialogs, TheAboutPanelThanksTheUser) {
    NBAppController& app = launch();
    app.globalActions().showAboutPanel();
    ASSERT_NE(app.globalActions().aboutPanel(), nullptr);
    const QString text =
        app.globalActions().aboutPanel()->findChild<QTextBrowser*>("aboutCredits")->toPlainText();
    EXPECT_TRUE(text.contains("We'd also like to thank " +
                              NBGlobalActionController::userFullName() + " for using Numbera."))
        << text.toStdString();
    // creditsHTML appends a paragraph before </body> and escapes the name: "<B&>" becomes
    // "&lt;B&amp;&gt;", so the name cannot add markup.
    EXPECT_EQ(NBGlobalActionController::creditsHTML("<html><body><p>A</p></body></html>", "<B&>"),
              "<html><body><p>A</p><p> We'd also like to thank &lt;B&amp;&gt; for using "
              "Numbera.</p></body></html>");
}

}  // namespace

#include "DialogsTest.moc"
