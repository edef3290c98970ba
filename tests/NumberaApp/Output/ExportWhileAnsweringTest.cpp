// Exporting and printing a long document whose answers are still coming in, as right after it
// opened: its lines are linked and answered a slice at a time with the event loop turning in
// between (the window paints and the processing window answers), and the file holds what the
// document exported whole, once answered, holds. The file's bytes are made and written on a
// thread of their own, and a cancelled export leaves the file that was there.
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <random>
#include <set>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBExportHelper.h"
#include "NBFileWriting.h"
#include "NBHTMLPrinter.h"
#include "NBHTMLRTFConverter.h"
#include "NBProcessWindow.h"
#include "NCLineCollection.h"
#include "PDFText.h"
#include "WorkingDocument.h"

namespace {

constexpr int kLines = 2400;

// A working document with a random figure on a line in three: headings, variables, references,
// units, currencies and notes, different in every run.
QStringList randomWorkingDocument(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> figure(1, 999);
    QStringList lines;
    for (int i = 0; i < kLines; ++i) {
        QString line = QString::fromStdString(WorkingDocument::line(i));
        switch (random() % 6) {
            case 0:
                line = QStringLiteral("%1 * %2 + %3")
                           .arg(figure(random))
                           .arg(figure(random))
                           .arg(figure(random));
                break;
            case 1:
                line = QStringLiteral("%1 USD in EUR").arg(figure(random));
                break;
            default:
                break;
        }
        lines << line;
    }
    return lines;
}

// The bytes of a format's file as the whole rendering, made at once, gives them.
QByteArray wholeFile(const NBExportHelper& helper, const std::shared_ptr<NCLineCollection>& lines,
                     int32_t format) {
    if (format == NBExportFormatRTF)
        return NBHTMLRTFConverter(
                   QString::fromStdU16String(*helper.exportData(lines, NBExportFormatHTML)),
                   NBPrintInfo().pageLayout())
            .RTFData();
    const std::u16string text = *helper.exportData(lines, format);
    if (format != NBExportFormatHTML) return QString::fromStdU16String(text).toUtf8();
    // UTF-16 with a byte-order mark, the page declaring it.
    QString page = QString::fromStdU16String(text);
    page.replace(page.indexOf(QStringLiteral("charset=utf-8")), 13,
                 QStringLiteral("charset=utf-16"));
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(page.utf16()), page.size() * 2);
    return bytes;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The words of a PDF file's pages, in order.
QStringList wordsOfPDF(const QString& path) {
    QStringList words;
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    if (!pdf) return words;
    for (int index = 0; index < pdf->numPages(); ++index)
        for (const PDFText::Line& line : PDFText::linesOf(*pdf->page(index)))
            for (const auto& word : line.words) words << QString::fromStdString(word.first);
    return words;
}

// How far the lines' loading and answering had got at each turn of the event loop while it
// watches: a turn that came while the lines were being linked adds the count linked so far, one
// that came while the answers were being worked out the count still waiting for theirs.
class PendingWatch {
  public:
    explicit PendingWatch(std::shared_ptr<NCLineCollection> lines) : m_lines(std::move(lines)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_lines->isLoading())
                m_linked.insert(m_lines->linesLinkedWhileLoading());
            else if (m_lines->hasPendingEvaluation())
                m_pending.insert(m_lines->indexesOfPendingLines().count());
        });
        m_timer.start();
    }
    // The distinct counts the turns saw.
    size_t turnsWhileLoading() const { return m_linked.size(); }
    size_t turnsWhileAnswering() const { return m_pending.size(); }

  private:
    std::shared_ptr<NCLineCollection> m_lines;
    QTimer m_timer;
    std::set<uint64_t> m_linked, m_pending;
};

class ExportWhileAnswering : public AppTest {
  protected:
    // The document opened from its file: its window shows while its answers are to come.
    NBDocumentWindow* opened(unsigned seed) {
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        NBAppController& app = launch();
        const QString path = root() + "/working.numbera";
        writeDocumentFile(path, randomWorkingDocument(seed));
        NBDocumentWindow* window = app.documents().openDocument(path);
        if (window) window->resize(760, 520);
        return window;
    }
};

TEST_F(ExportWhileAnswering, EachFormatIsTheWholeExportAndTheEventLoopTurnsMeanwhile) {
    for (const int32_t format : {NBExportFormatCSV, NBExportFormatText, NBExportFormatHTML,
                                 NBExportFormatRTF, NBExportFormatPDF}) {
        const unsigned seed = std::random_device()();
        SCOPED_TRACE("format " + std::to_string(format) + ", seed " + std::to_string(seed));
        NBDocumentWindow* window = opened(seed);
        ASSERT_NE(window, nullptr);
        NBDocumentController& document = window->document();
        const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
        ASSERT_TRUE(lines->isLoading());
        const std::shared_ptr<NBExportHelper> helper = document.exportHelper();
        // The date and time the pages show would differ between the two.
        helper->htmlStyle()->setShowsDocumentDate(false);
        const QString path =
            root() + "/sliced." + NBExportHelper::fileExtensionForExportFormat(format);
        QString error;
        {
            PendingWatch watch(lines);
            ASSERT_TRUE(helper->exportLineCollection(lines, path, format, false, &error))
                << error.toStdString();
            // The first answer read would have finished the loading in one turn.
            EXPECT_GE(watch.turnsWhileLoading(), 3u);
            EXPECT_GE(watch.turnsWhileAnswering(), 3u);
        }
        EXPECT_FALSE(lines->hasPendingEvaluation());
        if (format == NBExportFormatPDF) {
            const QString whole = root() + "/whole.pdf";
            NBHTMLPrinter printer;
            printer.setHtml(
                QString::fromStdU16String(*helper->exportData(lines, NBExportFormatHTML)));
            ASSERT_TRUE(printer.writePDFRepresentationToFile(whole, false, &error, nullptr));
            const QStringList words = wordsOfPDF(path);
            EXPECT_GT(words.size(), kLines);
            EXPECT_EQ(words, wordsOfPDF(whole));
        } else {
            const QByteArray written = contents(path);
            EXPECT_GT(written.size(), kLines * 4);
            EXPECT_TRUE(written == wholeFile(*helper, lines, format));
        }
        window->closeWithoutAsking();
        quit();
    }
}

TEST_F(ExportWhileAnswering, PrintingMakesItsPageWithTheEventLoopTurning) {
    NBDocumentWindow* window = opened(std::random_device()());
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    ASSERT_TRUE(lines->isLoading() || lines->hasPendingEvaluation());
    const QString printed = root() + "/printed.pdf";
    // The date and time the pages show would differ between the two.
    settings().setObject("NBExportShowsDate", false);
    PendingWatch watch(lines);
    document.printDocumentWithSettings(
        {{NBPrintInfo::kJobDisposition, NBPrintInfo::kSaveJob}, {NBPrintInfo::kSavePath, printed}},
        false);
    EXPECT_GE(watch.turnsWhileLoading() + watch.turnsWhileAnswering(), 3u);
    ASSERT_TRUE(
        pumpEventsUntil([&] { return !NBProcessWindow::sharedInstance().isVisible(); }, 120000));
    // The same page as printed once every answer was in.
    const QString whole = root() + "/whole.pdf";
    NBHTMLPrinter printer;
    const std::shared_ptr<NBExportHelper> helper = document.exportHelper();
    ASSERT_FALSE(helper->htmlStyle()->showsDocumentDate());
    printer.setHtml(QString::fromStdU16String(*helper->exportData(lines, NBExportFormatHTML)));
    QString error;
    ASSERT_TRUE(printer.writePDFRepresentationToFile(whole, false, &error, nullptr));
    EXPECT_EQ(wordsOfPDF(printed), wordsOfPDF(whole));
}

TEST_F(ExportWhileAnswering, AFileIsMadeAndWrittenOffTheWindowsThread) {
    launch();
    const QString path = root() + "/made.txt";
    // The bytes wait for a turn of the window's event loop: a thread that held it would never
    // see one (the wait gives up after a while, and the file then says so).
    auto turned = std::make_shared<std::atomic<bool>>(false);
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [turned] { *turned = true; });
    turn.start();
    QThread* gui = QThread::currentThread();
    QString reason;
    const NBFileWrite outcome = NBWriteFileBehindProcessWindow(
        QStringLiteral("Working"), path,
        [turned, gui](const NBCancellation&) -> std::optional<QByteArray> {
            for (int i = 0; i < 2000 && !*turned; ++i) QThread::msleep(5);
            return QByteArray(QThread::currentThread() != gui && *turned ? "apart" : "held");
        },
        &reason);
    EXPECT_EQ(outcome, NBFileWrite::Written) << reason.toStdString();
    EXPECT_EQ(contents(path), "apart");
}

TEST_F(ExportWhileAnswering, ACancelledWriteLeavesTheFileThatWasThere) {
    launch();
    const QString path = root() + "/kept.txt";
    ASSERT_TRUE(NBWriteFile(path, "before"));
    NBProcessWindow& window = NBProcessWindow::sharedInstance();
    // The user cancels once the processing window shows.
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&window] {
        if (window.isVisible() && window.cancelButton()->isVisible())
            window.cancelButton()->click();
    });
    user.start();
    QString reason;
    const NBFileWrite outcome = NBWriteFileBehindProcessWindow(
        QStringLiteral("Working"), path,
        [](const NBCancellation& cancelled) -> std::optional<QByteArray> {
            for (int i = 0; i < 4000 && !cancelled; ++i) QThread::msleep(5);
            return QByteArray("after");
        },
        &reason);
    EXPECT_EQ(outcome, NBFileWrite::Cancelled);
    // The work ends on its own thread a moment later, and writes nothing.
    pumpEventsFor(300);
    EXPECT_EQ(contents(path), "before");

    const QString nowhere = root() + "/kept.txt/inside.txt";
    EXPECT_EQ(
        NBWriteFileBehindProcessWindow(
            QStringLiteral("Working"), nowhere,
            [](const NBCancellation&) { return std::optional<QByteArray>("bytes"); }, &reason),
        NBFileWrite::Failed);
    EXPECT_TRUE(reason.contains(QStringLiteral("inside.txt"))) << reason.toStdString();
}

}  // namespace
