// What the writes the user did not ask for cost the typing thread on a 100,000-line working
// document (WorkingDocument.h): a draft written whole where the typing happens, against only its
// records taken there and the rest done on the writing thread; the size of the document file and of
// the window state; saves one after another; and a quit with the document open and edited. Prints
// the figures; it asserts nothing.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

#include "AppBenchSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBWindowRestoration.h"
#include "NCFile.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"

namespace {

constexpr int kLines = 100000;
constexpr int kRounds = 5;

double milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    const QString path = application.path("working.numbera");
    if (!AppBench::writeDocument(path, kLines, AppBench::mixedLine)) return 1;

    NBDocumentController document;
    QString error;
    if (!document.readFromURL(path, &error)) return 1;
    const std::shared_ptr<NCLineCollection>& collection = document.lineCollection();
    collection->finishPendingEvaluation();
    const std::map<std::string, NSArchiveValue> info = document.documentInfoDictionary();
    const std::string draft = application.path("draft.numbera").toStdString();

    // The whole write where the typing happens, as every draft was written, against the
    // records taken there and the layout and the disk left to the writing thread.
    std::vector<double> whole, taken, written;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!collection->archiveToPath(draft, info)) return 1;
        whole.push_back(milliseconds(timer));
        timer.restart();
        std::shared_ptr<NCFileSnapshot> snapshot = collection->archiveSnapshot(info);
        taken.push_back(milliseconds(timer));
        auto elsewhere = std::async(std::launch::async, [&] {
            QElapsedTimer writing;
            writing.start();
            snapshot->writeToPath(draft);
            return milliseconds(writing);
        });
        written.push_back(elsewhere.get());
    }
    std::printf(
        "draft of %d lines: written whole on the typing thread median %.1f ms; records taken on "
        "the typing thread median %.1f ms, laid out and written on the writing thread median "
        "%.1f ms (%d rounds)\n",
        kLines, median(whole), median(taken), median(written), kRounds);

    // The document as the application saves it.
    if (!document.writeToURL(path, &error)) return 1;
    const qint64 size = QFileInfo(path).size();
    std::printf("document file of %d working lines: %lld bytes (%.1f bytes a line)\n", kLines,
                static_cast<long long>(size), static_cast<double>(size) / kLines);

    // The window state of that document: its lines' states and one window, made from a state
    // for every line as before, and from runs of lines that share one.
    QElapsedTimer timer;
    timer.start();
    NBWindowRestoration::Entry entry;
    entry.filePath = path;
    entry.lineStates = document.encodeRestorableLineStates();
    const QByteArray state = NBWindowRestoration::stateFileText({entry});
    const double perLine = milliseconds(timer);
    timer.restart();
    NBWindowRestoration::Entry runs;
    runs.filePath = path;
    runs.lineStateRuns = document.encodeRestorableLineStateRuns();
    const QByteArray sameState = NBWindowRestoration::stateFileText({runs});
    std::printf(
        "window state of one %d-line window: %lld bytes (%s), made from a state a line "
        "in %.1f ms, from runs of lines in %.1f ms\n",
        kLines, static_cast<long long>(state.size()),
        state == sameState ? "the same both ways" : "DIFFERENT", perLine, milliseconds(timer));

    // A 30,000-line document whose lines change their formatting at every line: what keeping
    // its window state costs the typing thread, the states encoded and the state's text made
    // there (as they were), against the states only taken there and the rest left to the
    // writing thread (as now).
    {
        constexpr int kVaried = 30000;
        const QString variedPath = application.path("varied.numbera");
        if (!AppBench::writeDocument(variedPath, kVaried, AppBench::mixedLine)) return 1;
        NBDocumentController varied;
        if (!varied.readFromURL(variedPath, &error)) return 1;
        varied.lineCollection()->finishPendingEvaluation();
        int index = 0;
        for (const std::shared_ptr<NCLine>& line : varied.lineCollection()->lines()) {
            auto options = std::make_shared<NCResultFormattingOptions>();
            options->setDecimalPlaces(static_cast<uint64_t>(index++ % 7));
            line->setCustomFormattingOptions(options);
        }
        std::vector<double> encodedThere, taken;
        size_t states = 0;
        for (int round = 0; round < kRounds; ++round) {
            timer.restart();
            NBWindowRestoration::Entry encoded;
            encoded.filePath = variedPath;
            encoded.lineStateRuns = varied.encodeRestorableLineStateRuns();
            const QByteArray text = NBWindowRestoration::stateFileText({encoded});
            encodedThere.push_back(milliseconds(timer));
            timer.restart();
            const NBDocumentController::LineStateRuns runs = varied.restorableLineStateRuns();
            taken.push_back(milliseconds(timer));
            states = runs.size();
        }
        std::printf(
            "window state kept of a %d-line window whose lines change formatting at every line "
            "(%zu states): encoded and made into text on the typing thread median %.1f ms; "
            "states only taken there median %.1f ms (%d rounds)\n",
            kVaried, states, median(encodedThere), median(taken), kRounds);
    }

    // A quit with the document open in its window and just edited: the draft and the window
    // state written, the window closed.
    NBDocumentWindow* window = application.controller().documents().openDocument(path, true);
    if (!window) return 1;
    window->resize(900, 700);
    QCoreApplication::processEvents();
    NBTextView* text = window->textView();
    QTextCursor cursor(text->document()->findBlockByNumber(kLines / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(text, &press);
    QCoreApplication::processEvents();
    // Saves as the user makes them, one after another with an edit between: each writes the
    // file, none reads it back.
    std::vector<double> saves;
    for (int round = 0; round < 3; ++round) {
        QApplication::sendEvent(text, &press);
        QCoreApplication::processEvents();
        timer.restart();
        if (!window->saveDocument()) return 1;
        saves.push_back(milliseconds(timer));
    }
    std::printf("saves of an edited %d-line window: %.1f, %.1f and %.1f ms\n", kLines, saves[0],
                saves[1], saves[2]);
    QApplication::sendEvent(text, &press);
    QCoreApplication::processEvents();
    timer.restart();
    application.controller().terminateWithoutAsking();
    const double terminated = milliseconds(timer);
    application.controller().documents().closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf(
        "quit with an edited %d-line window: %.1f ms (drafts and window state %.1f ms, "
        "window closed %.1f ms)\n",
        kLines, milliseconds(timer), terminated, milliseconds(timer) - terminated);
    return 0;
}
