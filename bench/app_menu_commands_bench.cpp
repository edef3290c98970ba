// Every menu command of the document window on a long working document (100,000 lines, or as
// many as the first argument says), each given as the user gives it and followed until its work
// is done and the window idle again: the longest time the window's thread went without turning
// its event loop meanwhile (a key typed then waits that long) and the whole time. Commands that
// change the text are undone after (the undo timed too). Prints a table; it asserts nothing.
// `--keep=FOLDER` keeps the exported files and the copied text there, to compare one build's
// output with another's; `--only=WORD` runs the commands whose names hold the word, and
// `--skip=WORD,WORD` leaves out those whose names hold one of the words.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "AppBenchSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBDocumentWindowRules.h"
#include "NBExportHelper.h"
#include "NBExportWindowController.h"
#include "NBFindPanel.h"
#include "NBHTMLPrinter.h"
#include "NBHTMLRTFConverter.h"
#include "NBMenuController.h"
#include "NBPagePreview.h"
#include "NBProcessWindow.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBViewController.h"

namespace {

using AppBench::HeldThread;

double milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

struct Sweep {
    AppBench::Application& application;
    NBDocumentWindow* window = nullptr;
    QString keep;
    QString only;
    QStringList skip;

    // Whether the command is to be left out (`--only`, `--skip`).
    bool leftOut(const char* name) const {
        const QString title = QString::fromUtf8(name);
        if (!only.isEmpty() && !title.contains(only, Qt::CaseInsensitive)) return true;
        for (const QString& word : skip)
            if (title.contains(word, Qt::CaseInsensitive)) return true;
        return false;
    }

    NBDocumentController& document() { return window->document(); }
    QTextDocument* text() { return window->textView()->document(); }

    // Whether what a command left to the event loop has all run: the text laid out, the
    // answers in, no processing window.
    bool settled() {
        const auto* layout = qobject_cast<const NBTextLayout*>(text()->documentLayout());
        if (layout && layout->blocksToMeasure() > 0) return false;
        const std::shared_ptr<NCLineCollection>& lines = document().lineCollection();
        if (lines && lines->hasPendingEvaluation()) return false;
        if (document().textViewController().isLoadingText()) return false;
        return !NBProcessWindow::sharedInstance().isVisible();
    }

    // The command given, then the event loop run until `done` and the window idle again (no turn
    // over 20 ms for 300 ms); prints the longest hold of the thread and the time until the work
    // ended.
    void measure(
        const char* name, const std::function<void()>& command,
        const std::function<bool()>& done = [] { return true; }) {
        if (leftOut(name)) return;
        HeldThread held;
        QElapsedTimer timer;
        timer.start();
        command();
        double ended = milliseconds(timer);
        constexpr double kPatience = 600'000;
        bool finished = false;
        QElapsedTimer quiet;
        quiet.start();
        while (milliseconds(timer) < kPatience) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents();
            if (turn.elapsed() > 20) quiet.restart();
            if (!finished && done()) finished = true;
            if (finished && settled() && quiet.elapsed() >= 300) break;
            if (!finished || !settled() || turn.elapsed() > 20) ended = milliseconds(timer);
        }
        std::printf("%-46s longest hold %8.0f ms   whole %8.0f ms%s\n", name, held.longest(), ended,
                    finished ? "" : "   (not done)");
        std::fflush(stdout);
    }

    // A menu command by its name (and tag), its menu validated first as opening it does.
    void trigger(const char* command, int tag = -1) {
        NBMenuController& menus = application.controller().menuController();
        menus.validateMenuItems();
        QAction* action = menus.action(QString::fromLatin1(command), tag);
        if (!action || !action->isEnabled()) {
            std::printf("  (%s%s)\n", command, action ? " is disabled" : " has no item");
            return;
        }
        action->trigger();
    }

    void selectAll() {
        window->textView()->selectAll();
        AppBench::settle();
    }

    // The caret at the end of the middle line, nothing selected.
    void caretInTheMiddle() {
        QTextCursor cursor(text()->findBlockByNumber(text()->blockCount() / 2));
        cursor.movePosition(QTextCursor::EndOfBlock);
        window->textView()->setTextCursor(cursor);
        AppBench::settle();
    }

    void untilSettled() {
        QElapsedTimer timer;
        timer.start();
        while (!settled() && timer.elapsed() < 600'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        AppBench::settle();
    }

    // The command, then its undo and redo, each timed; undone again after.
    void withUndo(const char* name, const std::function<void()>& command) {
        const std::string undo = std::string("  Undo of ") + name;
        const std::string redo = std::string("  Redo of ") + name;
        if (leftOut(name)) return;
        measure(name, command);
        measure(undo.c_str(), [this] { trigger("undo:"); });
        measure(redo.c_str(), [this] { trigger("redo:"); });
        trigger("undo:");
        untilSettled();
    }

    void keepFile(const QString& path) {
        if (keep.isEmpty() || !QFile::exists(path)) return;
        const QString kept = QDir(keep).filePath(QFileInfo(path).fileName());
        QFile::remove(kept);
        QFile::copy(path, kept);
    }

    void keepBytes(const QString& name, const QByteArray& bytes) {
        if (keep.isEmpty()) return;
        QFile file(QDir(keep).filePath(name));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }

    // Export… in a format: the sheet opened, the format chosen and Save pressed untimed; timed
    // from the save panel's confirmation until the file is written.
    void exportAs(const char* name, int32_t format) {
        if (leftOut(name)) return;
        NBExportWindowController& sheet = document().exportWindowController();
        trigger("export:");
        AppBench::settle();
        if (!sheet.sheet()) return;
        sheet.setSelectedExportFormat(format);
        sheet.save();
        confirmPanel(name, sheet.savePanel(),
                     QString::fromUtf8(name).section(' ', 1).replace(' ', '-') + '.' +
                         NBExportHelper::fileExtensionForExportFormat(format));
    }

    // Export… in a format chosen as soon as the sheet shows, timed whole: from the command
    // through the sheet and the save panel's confirmation until the file is written.
    void exportAtOnce(const char* name, int32_t format) {
        if (leftOut(name)) return;
        NBExportWindowController& sheet = document().exportWindowController();
        const QString path = application.path(QStringLiteral("at-once.") +
                                              NBExportHelper::fileExtensionForExportFormat(format));
        QFile::remove(path);
        bool saved = false;
        measure(
            name, [this] { trigger("export:"); },
            [&] {
                if (!saved && sheet.sheet() && sheet.sheet()->isVisible()) {
                    saved = true;
                    sheet.setSelectedExportFormat(format);
                    sheet.save();
                    if (QFileDialog* panel = sheet.savePanel()) {
                        panel->close();
                        sheet.saveToPath(path, false);
                    }
                }
                return QFile::exists(path);
            });
        keepFile(path);
    }

    // The save panel confirmed with the file: what its confirmation does, timed until the file
    // is written.
    void confirmPanel(const char* name, QFileDialog* panel, const QString& file) {
        if (!panel) return;
        const QString path = application.path(file);
        QFile::remove(path);
        panel->close();
        NBExportWindowController& sheet = document().exportWindowController();
        measure(
            name, [&sheet, path] { sheet.saveToPath(path, false); },
            [path] { return QFile::exists(path); });
        keepFile(path);
    }

    void run();
};

void Sweep::run() {
    NBDocumentController& doc = document();
    // File
    exportAs("File: Export as CSV", NBExportFormatCSV);
    exportAs("File: Export as Text", NBExportFormatText);
    exportAs("File: Export as HTML", NBExportFormatHTML);
    exportAs("File: Export as RTF", NBExportFormatRTF);
    exportAs("File: Export as PDF", NBExportFormatPDF);
    {
        NBExportWindowController& sheet = doc.exportWindowController();
        measure(
            "File: Export… (the sheet and its preview)", [this] { trigger("export:"); },
            [&sheet] {
                return sheet.sheet() && sheet.sheet()->isVisible() && sheet.preview() &&
                       !sheet.preview()->isPreparing();
            });
        sheet.cancel();
        AppBench::settle();
    }
    if (!leftOut("File: Save as PDF…")) {
        trigger("saveDocumentAsPDFTo:");
        AppBench::settle();
        confirmPanel("File: Save as PDF…", doc.exportWindowController().savePanel(),
                     "saved-as.pdf");
    }
    {
        const QString printed = application.path("printed.pdf");
        QFile::remove(printed);
        measure(
            "File: Print… to a PDF file",
            [&] {
                doc.printDocumentWithSettings(
                    {{NBPrintInfo::kJobDisposition, NBPrintInfo::kSaveJob},
                     {NBPrintInfo::kSavePath, printed}},
                    false);
            },
            [&] { return QFile::exists(printed) && !doc.findChild<NBHTMLPrinter*>(); });
        keepFile(printed);
        QPrintDialog* panel = nullptr;
        measure(
            "File: Print… until its panel shows", [this] { trigger("printDocument:"); },
            [&] {
                panel = window->findChild<QPrintDialog*>("printPanel");
                return panel && panel->isVisible();
            });
        if (panel) panel->reject();
        AppBench::settle();
    }
    measure("File: Send to Mail (its page)", [&] {
        bool cancelled = false;
        doc.exportHelper()->exportDataBehindProcessWindow(doc.lineCollection(),
                                                          NBExportFormatInlinedHTML, &cancelled);
    });
    doc.makeDocumentDirty();
    measure(
        "File: Save", [this] { trigger("saveDocument:"); },
        [&doc] { return !doc.isDocumentEdited(); });
    measure(
        "File: Save As… (the panel confirmed)",
        [this] { window->saveDocumentAs(application.path("saved-as.numbera")); },
        [&doc] { return !doc.isDocumentEdited(); });
    if (!leftOut("File: Revert to Saved")) {
        caretInTheMiddle();
        window->textView()->textCursor().insertText(QStringLiteral("1"));
        untilSettled();
        trigger("revertDocumentToSaved:");
        AppBench::settle();
        auto* question = window->findChild<QMessageBox*>("revertQuestion");
        auto* revert = question ? question->findChild<QPushButton*>("revert") : nullptr;
        if (revert)
            measure(
                "File: Revert to Saved", [revert] { revert->click(); },
                [&doc] { return !doc.isDocumentEdited(); });
        untilSettled();
    }

    // Edit
    caretInTheMiddle();
    measure("Edit: Select All", [this] { trigger("selectAll:"); });
    measure("Edit: Copy (all)", [this] { trigger("copy:"); });
    {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QString plain;
        measure("  a program pasting it reads its text", [&] { plain = data->text(); });
        keepBytes("copied.txt", plain.toUtf8());
        QByteArray html;
        measure("  a program pasting it reads its HTML",
                [&] { html = data->data(QStringLiteral("text/html")); });
        keepBytes("copied.html", html);
        QByteArray rtf;
        measure("  a program pasting it reads its RTF",
                [&] { rtf = data->data(NBHTMLRTFConverter::RTFTypes().front()); });
        keepBytes("copied.rtf", rtf);
    }
    selectAll();
    withUndo("Edit: Cut (all)", [this] { trigger("cut:"); });
    selectAll();
    trigger("copy:");
    selectAll();
    withUndo("Edit: Paste (all the lines over all)", [this] { trigger("paste:"); });
    withUndo("Edit: Clear All", [this] { trigger("clearAll:"); });
    {
        NBFindPanel& find = application.controller().findPanel();
        find.setFindString(QStringLiteral("Parking"));
        find.setReplaceString(QStringLiteral("Garage"));
        withUndo("Edit: Find ▸ Replace All (5,000 places)", [&find] { find.replaceAll(); });
        find.hide();
        caretInTheMiddle();
        find.setFindString(QStringLiteral("nowhere to be found"));
        measure("Edit: Find ▸ Find Next (none found)", [this] { trigger("findNext:"); });
        find.hide();
        AppBench::settle();
    }
    selectAll();
    measure("Edit: Copy Result (all)", [this] { trigger("copyResult:"); });
    measure("Edit: Copy Raw Result (all)", [this] { trigger("copyUnformattedResult:"); });
    measure("Edit: Copy Expression & Result (all)",
            [this] { trigger("copyExpressionAndResult:"); });
    withUndo("Edit: Insert Subtotal of Selected Lines (all)",
             [this] { trigger("insertSubtotalOfSelectedLines:"); });
    selectAll();
    withUndo("Edit: Comment Line (all)", [this] { trigger("commentLine:"); });
    caretInTheMiddle();
    withUndo("Edit: Insert Previous Answer", [this] { trigger("insertPreviousAnswer:", 0); });
    withUndo("Edit: Insert Previous Answer as Number",
             [this] { trigger("insertPreviousAnswer:", 1); });
    withUndo("Edit: Insert Reference to Line Above", [this] { trigger("insertNewToken:"); });
    withUndo("Edit: Clear Line", [this] { trigger("clearLine:"); });
    measure("Edit: Jump Answers into Text", [this] { trigger("jumpAnswers:"); });
    measure("Edit: Jump Answers back", [this] { trigger("jumpAnswers:"); });

    // Format, on every line
    measure("Format: Make Text Bigger", [this] { trigger("makeFontBigger:"); });
    measure("Format: Make Text Smaller", [this] { trigger("makeFontSmaller:"); });
    selectAll();
    withUndo("Format: Decimal Places 3 (all)", [this] { trigger("setPrecision:", 3); });
    selectAll();
    withUndo("Format: Thousands Separator (all)", [this] { trigger("toggleThousandsSeperator:"); });
    selectAll();
    withUndo("Format: Scientific Notation Always (all)",
             [this] { trigger("setNotationMode:", 1); });
    selectAll();
    withUndo("Format: Base Binary (all)", [this] { trigger("setBase:", 1); });
    selectAll();
    withUndo("Format: Trigonometry Radians (all)", [this] { trigger("setTrigMode:", 2); });
    selectAll();
    withUndo("Format: Align Right (all)", [this] { trigger("alignText:", 1); });
    measure("Format: Superscript", [this] { trigger("toggleSuperScriptMode:"); });
    trigger("toggleSuperScriptMode:");

    // View
    caretInTheMiddle();
    for (const char* command : {"toggleWindowToolbarShown:", "toggleFormattingBarShown:",
                                "toggleNumberLineShown:", "toggleStatisticsShown:"}) {
        const std::string name = std::string("View: ") + command;
        measure(name.c_str(), [this, command] { trigger(command); });
        const std::string back = name + " back";
        measure(back.c_str(), [this, command] { trigger(command); });
    }
    measure("View: Show Big Answer", [this] { trigger("showBigAnswer:"); });
    trigger("showBigAnswer:");
    measure("View: Show Answer Palette", [this] { trigger("showAnswerPalette:"); });
    trigger("showAnswerPalette:");
    AppBench::settle();

    // The statistics bar's choices
    NBViewController& view = *window->viewController();
    for (const auto& [tag, name] : {std::pair{NBStatisticAverage, "Statistic: Average"},
                                    std::pair{NBStatisticVariance, "Statistic: Variance"},
                                    std::pair{NBStatisticTotal, "Statistic: Total"}})
        measure(name, [&view, tag = tag] { view.selectStatistic(tag); });
    measure("Statistic: Copy Selected Statistic", [&view] { view.copySelectedStatistic(); });
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 100000;
    QString keep, only;
    QStringList skip;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith("--keep="))
            keep = argument.mid(7);
        else if (argument.startsWith("--only="))
            only = argument.mid(7);
        else if (argument.startsWith("--skip="))
            skip = argument.mid(7).split(',', Qt::SkipEmptyParts);
        else if (std::atoi(argv[i]) > 0)
            lines = std::atoi(argv[i]);
    }
    AppBench::Application application(argc, argv);
    if (!keep.isEmpty()) QDir().mkpath(keep);
    const QString path = application.path("long.numbera");
    if (!AppBench::writeDocument(path, lines, AppBench::mixedLine)) return 1;
    // Opened as the Open command opens it: the menus act on the documents the application knows.
    NBDocumentWindow* window = application.controller().documents().openDocument(path);
    if (!window) return 1;
    window->resize(1000, 700);
    window->activateWindow();
    Sweep sweep{application, window, keep, only, skip};
    // Export as CSV as soon as the window shows, its answers still coming in.
    sweep.exportAtOnce("File: Export as CSV at once after opening", NBExportFormatCSV);
    sweep.untilSettled();
    std::printf("menu commands on a working document of %d lines:\n", lines);
    sweep.run();
    window->closeWithoutAsking();
    AppBench::settle();
    return 0;
}
