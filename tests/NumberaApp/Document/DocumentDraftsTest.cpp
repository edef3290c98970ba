// Unsaved work survives: drafts in the data folder come back at the next launch, after a quit
// and after the process was killed. Documents of the older format open edited and are saved
// over only after asking.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentDrafts.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBViewController.h"
#include "NBWindowRestoration.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"

#ifndef NUMBERA_SOURCE_DIR_DEFAULT
#define NUMBERA_SOURCE_DIR_DEFAULT ""
#endif

namespace {

class DocumentDrafts : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        settings().synchronize();
    }
    QString olderFixture(const QString& name) {
        const QString source =
            qEnvironmentVariable("NUMBERA_SOURCE_DIR", NUMBERA_SOURCE_DIR_DEFAULT) +
            "/tests/data/older-format/" + name;
        const QString copy = root() + "/" + name;
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(source, copy)) << source.toStdString();
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    QStringList drafts() { return NBDocumentDrafts::drafts(dataFolder()); }
};

TEST_F(DocumentDrafts, AnUnsavedDocumentIsKeptAsADraftAndComesBackAtTheNextLaunch) {
    NBAppController& app = launch();
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* window = app.documents().documents().front();
    QTest::keyClicks(window->textView(), "7*6");
    ASSERT_TRUE(pumpEventsUntil([&] { return drafts().size() == 1; }, 5000));
    quit();

    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    NBDocumentWindow* restored = again.documents().documents().front();
    EXPECT_EQ(blockTexts(*restored->textView()), QStringList({"7*6"}));
    EXPECT_EQ(answerTexts(restored->document()), QStringList({"42"}));
    EXPECT_TRUE(restored->isWindowModified());
    EXPECT_TRUE(restored->filePath().isEmpty());

    // Saving ends the draft.
    ASSERT_TRUE(restored->saveDocumentAs(root() + "/kept.numbera"));
    EXPECT_TRUE(drafts().isEmpty());
    quit();
    NBAppController& last = launch();
    ASSERT_EQ(last.documents().documents().size(), 1u);
    EXPECT_EQ(last.documents().documents().front()->displayName(), "kept.numbera");
}

// Asked not to be questioned, the user closes an edited Untitled without a question, and it
// never comes back: its draft goes with its window, whether closed alone or as the last one.
TEST_F(DocumentDrafts, WithTheQuestionSuppressedAClosedUntitledLeavesNothingToRestore) {
    settings().setObject("NBSuppressSaveAlert", true);
    NBAppController& app = launch();
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* closed = app.documents().documents().front();
    QTest::keyClicks(closed->textView(), "4 * 4");
    ASSERT_TRUE(pumpEventsUntil([&] { return drafts().size() == 1; }, 5000));
    NBDocumentWindow* kept = app.documents().newDocument();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(closed->closingAsks());
    closed->close();
    ASSERT_TRUE(pumpEventsUntil([&] { return app.documents().documents().size() == 1; }));
    // Closed without a question (the watchdog fails the test on one), and its draft is gone.
    EXPECT_TRUE(drafts().isEmpty());
    quit();

    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    EXPECT_EQ(blockTexts(*again.documents().documents().front()->textView()), QStringList({""}));
    EXPECT_FALSE(again.documents().documents().front()->isWindowModified());
}

// Writing the draft of a long document takes longer than a keystroke may: while the changes go
// on without a pause the draft waits, but no longer than a few seconds after the first change,
// and a pause writes it.
TEST_F(DocumentDrafts, TypingPutsTheDraftOffUntilItPausesButNotForLong) {
    NBAppController& app = launch();
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* window = app.documents().documents().front();
    QElapsedTimer typing;
    typing.start();
    qint64 lastKey = 0;
    qint64 longestGap = 0;
    int keys = 0;
    // A key every fifth of a second until the draft comes (or long past when it should).
    while (drafts().isEmpty() && typing.elapsed() < 20000) {
        QTest::keyClicks(window->textView(), QString::number(keys++ % 10));
        const qint64 now = typing.elapsed();
        longestGap = std::max(longestGap, now - lastKey);
        lastKey = now;
        pumpEventsFor(200);
    }
    ASSERT_EQ(drafts().size(), 1) << "no draft while typing went on";
    const qint64 drafted = typing.elapsed();
    // Under a loaded machine the loop itself may pause; only then may the draft come early.
    // The timers are coarse: they may fire up to a twentieth of their time early.
    if (longestGap < NBDocumentDrafts::kDraftDelayMilliseconds * 95 / 100 - 50) {
        EXPECT_GE(drafted, NBDocumentDrafts::kDraftLatestMilliseconds * 95 / 100)
            << "the draft was written between keys";
    }
    EXPECT_LE(drafted, NBDocumentDrafts::kDraftLatestMilliseconds + 3000);
    // The last keys are in the draft once typing pauses: the next launch brings them back.
    QTest::keyClicks(window->textView(), "+1");
    const QString typed = blockTexts(*window->textView()).join("");
    const QDateTime before = QFileInfo(drafts().front()).lastModified();
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return QFileInfo(drafts().front()).lastModified() != before; }, 5000));
    quit();
    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    EXPECT_EQ(blockTexts(*again.documents().documents().front()->textView()).join(""), typed);
}

TEST_F(DocumentDrafts, TheLinesFormattingIsRestoredWithTheWindow) {
    const QString path = root() + "/third.numbera";
    writeDocumentFile(path, {"1/3", "2/3"});
    NBAppController& app = launch({path});
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentController& document = app.documents().documents().front()->document();
    document.lineCollection()->lineAtIndex(1)->customFormattingOptions()->setDecimalPlaces(2);
    quit();

    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    NBDocumentWindow* restored = again.documents().documents().front();
    EXPECT_EQ(restored->displayName(), "third.numbera");
    EXPECT_EQ(restored->document()
                  .lineCollection()
                  ->lineAtIndex(1)
                  ->customFormattingOptions()
                  ->decimalPlaces(),
              2u);
    EXPECT_EQ(answerTexts(restored->document()).last(), "0.67");
    EXPECT_FALSE(restored->isWindowModified());
}

TEST_F(DocumentDrafts, ATitledDocumentsDraftBringsBackItsOwnViewState) {
    const QString path = root() + "/bars.numbera";
    writeDocumentFile(path, {"1+1", "2+2"});
    NBAppController& app = launch({path});
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* window = app.documents().documents().front();
    const bool numbersShown = window->viewController()->numberLineVisibile();
    const bool statisticsShown = window->viewController()->statisticsBarVisibile();
    // Changed after the file was written: the bars, the statistic and the selection.
    window->document().performCommand("toggleNumberLineShown:", -1);
    window->document().performCommand("toggleStatisticsShown:", -1);
    window->viewController()->setSelectedStatistic(3);
    window->textView()->setSelectedRange({5, 2});
    window->document().writeDraftIfNeeded();
    ASSERT_EQ(drafts().size(), 1);
    quit();

    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    NBDocumentWindow* restored = again.documents().documents().front();
    EXPECT_EQ(restored->displayName(), "bars.numbera");
    EXPECT_TRUE(restored->isWindowModified());
    EXPECT_EQ(restored->viewController()->numberLineVisibile(), !numbersShown);
    EXPECT_EQ(restored->viewController()->statisticsBarVisibile(), !statisticsShown);
    EXPECT_EQ(restored->viewController()->selectedStatistic(), 3);
    EXPECT_EQ(restored->textView()->selectedRange().location, 5u);
    EXPECT_EQ(restored->textView()->selectedRange().length, 2u);
}

// A session that ended between a titled document's first draft and the window state taking
// it in: the state restores the file's window without a draft, and the draft is left over.
// The draft's work comes back in that one window, never the file twice.
TEST_F(DocumentDrafts, ADraftTheWindowStateMissedTakesItsFilesWindow) {
    const QString path = root() + "/missed.numbera";
    writeDocumentFile(path, {"1+1"});
    NBAppController& app = launch({path});
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* window = app.documents().documents().front();
    window->textView()->setSelectedRange({3, 0});
    QTest::keyClicks(window->textView(), "+5");
    window->document().writeDraftIfNeeded();
    ASSERT_TRUE(pumpEventsUntil([&] { return drafts().size() == 1; }, 5000));
    const QByteArray geometry = window->saveGeometry();
    quit();
    // The state as kept before the draft was written.
    NBWindowRestoration::Entry entry;
    entry.filePath = path;
    entry.geometry = geometry;
    ASSERT_TRUE(NBWindowRestoration::save(dataFolder(), {entry}));
    ASSERT_EQ(drafts().size(), 1);

    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    NBDocumentWindow* restored = again.documents().documents().front();
    EXPECT_EQ(QFileInfo(restored->filePath()).canonicalFilePath(),
              QFileInfo(path).canonicalFilePath());
    EXPECT_TRUE(restored->isWindowModified());
    EXPECT_EQ(blockTexts(*restored->textView()), QStringList({"1+1+5"}));
}

TEST_F(DocumentDrafts, DecidingNotToSaveDropsTheDraft) {
    NBAppController& app = launch();
    NBDocumentWindow* window = app.documents().documents().front();
    QTest::keyClicks(window->textView(), "1+1");
    ASSERT_TRUE(pumpEventsUntil([&] { return drafts().size() == 1; }, 5000));
    expectModalDialog(true);
    window->close();
    ASSERT_TRUE(pumpEventsUntil([&] { return window->sheet() != nullptr; }, 2000));
    window->sheet()->findChild<QPushButton*>("dontSave")->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return app.documents().documents().empty(); }, 2000));
    expectModalDialog(false);
    EXPECT_TRUE(drafts().isEmpty());
}

TEST_F(DocumentDrafts, AKilledProcessesUnsavedDocumentIsOfferedBack) {
    // The child opens an older-format document, which opens edited: its draft is written a
    // moment later, and the child is killed before it can quit.
    const QString older = olderFixture("one-two.numbera");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome());
    environment.insert("XDG_DATA_HOME", dataHome());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.start(NUMBERA_APP_PROGRAM, {older});
    ASSERT_TRUE(child.waitForStarted(20000));
    const bool drafted = pumpEventsUntil([&] { return drafts().size() == 1; }, 60000);
    child.kill();
    child.waitForFinished(10000);
    ASSERT_TRUE(drafted) << child.readAllStandardError().toStdString();

    NBAppController& app = launch();
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* restored = app.documents().documents().front();
    EXPECT_EQ(blockTexts(*restored->textView()), QStringList({"1", "2", ""}));
    EXPECT_EQ(QFileInfo(restored->filePath()).canonicalFilePath(),
              QFileInfo(older).canonicalFilePath());
    EXPECT_TRUE(restored->isWindowModified());
    // It still belongs to the older-format file: saving asks first.
    EXPECT_TRUE(restored->document().cameFromOlderFormat());
}

TEST_F(DocumentDrafts, AnOlderFormatDocumentOpensEditedAndOverwriteWritesTheXmlFormat) {
    const QString path = olderFixture("one-two.numbera");
    NBAppController& app = launch();
    NBDocumentWindow* window = app.documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"1", "2", ""}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"1", "2", ""}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"1", "2", ""}));
    EXPECT_TRUE(window->isWindowModified());

    expectModalDialog(true);
    EXPECT_FALSE(window->saveDocument());
    QMessageBox* sheet = window->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "olderFormatAlert");
    QStringList buttons;
    for (QAbstractButton* button : sheet->buttons()) buttons << button->objectName();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"cancel", "overwrite", "saveAs"}));
    // Cancel writes nothing.
    sheet->findChild<QPushButton*>("cancel")->click();
    pumpEventsFor(50);
    QFile unchanged(path);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_TRUE(unchanged.read(8) == "bplist00");
    unchanged.close();

    EXPECT_FALSE(window->saveDocument());
    window->sheet()->findChild<QPushButton*>("overwrite")->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return !window->isWindowModified(); }, 2000));
    expectModalDialog(false);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "<?xml");
    written.close();
    // The next save asks nothing.
    QTest::keyClicks(window->textView(), "3");
    EXPECT_TRUE(window->saveDocument());
    EXPECT_EQ(window->sheet(), nullptr);
}

TEST_F(DocumentDrafts, AnOlderFormatFileWithBrokenReferencesIsAnAlert) {
    const QString path = olderFixture("bad-reference.numbera");
    NBAppController& app = launch();
    LogRecorder log;
    expectModalDialog(true);
    EXPECT_EQ(app.documents().openDocument(path), nullptr);
    ASSERT_NE(app.documents().openErrorAlert(), nullptr);
    EXPECT_TRUE(log.contains("Warning: Could not open old NB Document"));
    EXPECT_TRUE(
        log.contains("Warning: a reference of the archive points outside its object table"));
    app.documents().openErrorAlert()->close();
    expectModalDialog(false);
}

}  // namespace
