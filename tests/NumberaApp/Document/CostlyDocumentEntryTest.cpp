// Every way a document comes into a window goes the same bounded way: opened, reloaded after
// another program changed its file, reverted to its saved version, its draft restored, or its
// window restored at launch, a document past the bound of tokens to evaluate shows all its
// text, the lines past the bound without answers, and the window says which and why.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <functional>
#include <thread>

#include "AppTestFixture.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NCLine.h"
#include "NCLineCollection.h"

namespace {

// The limit handed to setDocumentTokenLimit in launchBounded; the expected alert text below spells
// out "60", so changing this number means changing that string too.
constexpr uint64_t kBound = 60;

// The first line, then lines of three references to it, some twenty tokens each: a bound of
// 60 evaluates the first few.
std::vector<std::u16string> costlyTexts() {
    std::vector<std::u16string> texts = {u"1/4"};
    // i runs from 1 to 11, giving 11 lines after the first, 12 in all, which is why the alert says
    // "to 12".
    for (int i = 1; i < 12; ++i)
        texts.push_back(u"(___abs_line(0)) + (___abs_line(0)) + (___abs_line(0))");
    return texts;
}

// Declared ahead because Road's function takes a CostlyDocumentRoads& before the class is defined.
class CostlyDocumentRoads;

struct Road {
    const char* name;
    // Brings the costly document (its file written) into a window, as a user does; the alerts
    // on the way before the last read are closed as they come.
    std::function<NBDocumentWindow*(CostlyDocumentRoads&)> enter;
};

// One test instance per Road; the helpers here are what each road's lambda uses to drive the app.
class CostlyDocumentRoads : public AppTest, public ::testing::WithParamInterface<Road> {
  public:
    using AppTest::app;
    using AppTest::quit;
    using AppTest::root;
    // When the archive fails, ASSERT_TRUE returns from this helper with the reason streamed into
    // the failure message.
    void writeDocument(const std::vector<std::u16string>& texts) {
        auto lines = std::make_shared<NCLineCollection>();
        for (const std::u16string& text : texts)
            lines->addLine(NCLine::lineWithExpressionString(text));
        std::string reason;
        ASSERT_TRUE(lines->archiveToPath(QFile::encodeName(path()).toStdString(), {}, &reason))
            << reason;
    }
    QString path() const { return root() + "/costly.numbera"; }
    // Turns off the welcome window and passes the bound through launch's callback.
    NBAppController& launchBounded() {
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        return launch({}, [](NBAppController& app) { app.setDocumentTokenLimit(kBound); });
    }
    NBDocumentWindow* open() {
        NBDocumentWindow* window = app()->documents().openDocument(path());
        if (window) window->resize(700, 500);
        return window;
    }
    // The alert the window shows of lines left as text, closed; false when none shows.
    bool alertClosed(NBDocumentWindow* window) {
        // The wait is bracketed by expectModalDialog(true) and expectModalDialog(false), and gives
        // up after 10000 ms; the alert's text and informative text are recorded joined by a
        // newline, the same form the test body expects.
        expectModalDialog(true);
        const bool shown = pumpEventsUntil(
            [&] {
                return window->sheet() && window->sheet()->isVisible() &&
                       window->sheet()->objectName() == "documentAlert";
            },
            10000);
        if (shown) {
            m_alertTexts << window->sheet()->text() + "\n" + window->sheet()->informativeText();
            window->sheet()->close();
        }
        pumpEventsFor(20);
        expectModalDialog(false);
        return shown;
    }
    void clickButton(NBDocumentWindow* window, const char* sheetName, const char* buttonName) {
        expectModalDialog(true);
        ASSERT_TRUE(pumpEventsUntil([&] {
            return window->sheet() && window->sheet()->objectName() == sheetName;
        })) << sheetName;
        auto* button = window->sheet()->findChild<QPushButton*>(buttonName);
        ASSERT_TRUE(button) << buttonName;
        QTest::mouseClick(button, Qt::LeftButton);
        pumpEventsFor(20);
        expectModalDialog(false);
    }
    // The window is activated and the view focused so the key events reach it; Ctrl+End puts the
    // cursor at the end of the last line, so the typed text edits that line.
    void type(NBDocumentWindow* window, const QString& text) {
        window->show();
        QApplication::setActiveWindow(window);
        window->textView()->setFocus();
        QTest::keyClick(window->textView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window->textView(), text);
        QCoreApplication::processEvents();
    }
    QStringList m_alertTexts;
};

std::vector<Road> roads() {
    return {
        {"Open",
         [](CostlyDocumentRoads& t) {
             t.launchBounded();
             return t.open();
         }},
        {"ReloadAfterAnotherProgramsChange",
         [](CostlyDocumentRoads& t) -> NBDocumentWindow* {
             // The costly file the test body wrote is overwritten by a two-line document, so this
             // window opens below the bound; after 1100 ms the costly text is written back and the
             // reload question is answered, which makes the reload the read that is checked.
             t.writeDocument({u"1+1", u"2"});
             t.launchBounded();
             NBDocumentWindow* window = t.open();
             window->show();
             pumpEventsFor(1100);
             t.writeDocument(costlyTexts());
             t.clickButton(window, "reloadQuestion", "reload");
             return window;
         }},
        {"RevertToSaved",
         [](CostlyDocumentRoads& t) -> NBDocumentWindow* {
             t.launchBounded();
             NBDocumentWindow* window = t.open();
             // Takes the alert from the first open, so the one the test body finds comes from the
             // revert; the draft and launch roads do the same.
             EXPECT_TRUE(t.alertClosed(window));
             t.type(window, "+1");
             EXPECT_TRUE(window->document().isDocumentEdited());
             window->revertDocumentToSaved();
             t.clickButton(window, "revertQuestion", "revert");
             return window;
         }},
        {"DraftRestored",
         [](CostlyDocumentRoads& t) -> NBDocumentWindow* {
             t.launchBounded();
             NBDocumentWindow* window = t.open();
             EXPECT_TRUE(t.alertClosed(window));
             t.type(window, "+1");
             window->document().writeDraftIfNeeded();
             // The draft is written asynchronously: the path is polled until it is set, and the
             // copy is retried until it succeeds; the kept copy is what openDraft reads back.
             pumpEventsUntil([&] { return !window->document().draftPath().isEmpty(); });
             const QString copy = t.root() + "/kept-draft.numbera";
             pumpEventsUntil([&] { return QFile::copy(window->document().draftPath(), copy); });
             window->closeWithoutAsking();
             pumpEventsFor(20);
             return t.app()->documents().openDraft(copy);
         }},
        {"RestoredAtLaunch",
         [](CostlyDocumentRoads& t) -> NBDocumentWindow* {
             t.launchBounded();
             NBDocumentWindow* window = t.open();
             EXPECT_TRUE(t.alertClosed(window));
             // After quitting and launching again, the first restored window is returned, or
             // nullptr when none was restored, which the test's ASSERT_TRUE reports.
             t.quit();
             t.launchBounded();
             const auto& windows = t.app()->documents().documents();
             return windows.empty() ? nullptr : windows.front();
         }},
    };
}

TEST_P(CostlyDocumentRoads, ShowsEveryLineBoundedAndSaysWhy) {
    const std::vector<std::u16string> texts = costlyTexts();
    writeDocument(texts);
    NBDocumentWindow* window = GetParam().enter(*this);
    ASSERT_TRUE(window);
    window->show();
    // Clears the list so that only alerts from this point on are counted; earlier ones would break
    // the single-alert check.
    m_alertTexts.clear();
    ASSERT_TRUE(alertClosed(window)) << "no alert of the lines left as text";
    NBDocumentController& document = window->document();
    ASSERT_TRUE(document.firstLineLeftAsText());
    const uint32_t first = *document.firstLineLeftAsText();
    EXPECT_GT(first, 1u);
    EXPECT_LT(first, texts.size() - 1);
    ASSERT_EQ(m_alertTexts.size(), 1);
    EXPECT_EQ(m_alertTexts.front(),
              QString("The document “costly.numbera” holds too much to evaluate.\nIt holds more "
                      "than 60 numbers, names, operators and references. Lines %1 to 12 are "
                      "shown as text, without answers; a line you edit is evaluated again.")
                  .arg(first + 1));
    saveScreenshot(window, QString("costly-entry-%1").arg(GetParam().name));
    // The answers are read only once evaluation has finished, since pending lines would show no
    // result yet.
    pumpEventsUntil([&] { return !document.lineCollection()->hasPendingEvaluation(); });
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    ASSERT_EQ(lines->countOfLines(), texts.size());
    EXPECT_EQ(window->textView()->document()->blockCount(), static_cast<int>(texts.size()));
    for (uint32_t i = 0; i < first; ++i)
        EXPECT_EQ(lines->lineAtIndex(i)->formattedResult().value_or(u""),
                  i == 0 ? u"0.25" : u"0.75")
            << i;
    // A missing result counts as the empty string, so each line left as text must have no answer
    // at all.
    for (uint32_t i = first; i < texts.size(); ++i)
        EXPECT_EQ(lines->lineAtIndex(i)->formattedResult().value_or(u""), u"") << i;
    // Told once: nothing more comes.
    pumpEventsFor(200);
    EXPECT_FALSE(window->sheet() && window->sheet()->isVisible()) << "told twice";
}

// The Road's name is used as the test-name suffix, so each entry road shows up as its own named
// test.
INSTANTIATE_TEST_SUITE_P(EntryRoads, CostlyDocumentRoads, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
