// What exporting a long working document costs the user: File ▸ Export… on 12,000 lines (or as
// many as the first argument says), from the command to the sheet shown and painted, then to
// its preview holding the page; the longest time the window's thread was held meanwhile (keys
// typed then wait that long); and the RTF and PDF of the same document. Prints the figures; it
// asserts nothing.
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AppBenchSupport.h"
#include "NBExportHelper.h"
#include "NBExportWindowController.h"
#include "NBHTMLPrinter.h"
#include "NBPagePreview.h"

namespace {

using AppBench::HeldThread;

double milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// Paints of a widget, counted.
class Painted : public QObject {
  public:
    explicit Painted(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

template <typename Condition>
bool waitFor(Condition condition, double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int kLines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12000;
    AppBench::Application application(argc, argv);
    const QString path = application.path("long.numbera");
    if (!AppBench::writeDocument(path, kLines, AppBench::mixedLine)) return 1;
    NBDocumentWindow* window = AppBench::openWindow(path);
    if (!window) return 1;
    AppBench::untilTextIsWhole(*window);
    NBDocumentController& document = window->document();
    document.lineCollection()->finishPendingEvaluation();
    AppBench::settle();

    // The sheet with its preview: HTML remembered as the last format.
    Settings::standard()->setObject("NBDefaultExportFormat", int64_t{1});
    NBExportWindowController& sheet = document.exportWindowController();
    {
        HeldThread held;
        QElapsedTimer timer;
        timer.start();
        document.exportDocument();
        const double commanded = milliseconds(timer);
        bool painted = false;
        std::unique_ptr<Painted> paints;
        waitFor(
            [&] {
                if (!paints && sheet.sheet()) paints = std::make_unique<Painted>(sheet.sheet());
                return paints && paints->painted && sheet.sheet()->isVisible();
            },
            120);
        painted = paints && paints->painted;
        const double shown = milliseconds(timer);
        waitFor([&] { return sheet.preview() && !sheet.preview()->isPreparing(); }, 300);
        const double previewed = milliseconds(timer);
        std::printf(
            "export sheet of %d lines: the command returned after %.0f ms, the sheet %s after "
            "%.0f ms, its preview filled after %.0f ms; the window's thread held at most %.0f "
            "ms at a time\n",
            kLines, commanded, painted ? "painted" : "not painted", shown, previewed,
            held.longest());
        sheet.cancel();
        AppBench::settle();
    }

    const std::shared_ptr<NBExportHelper> helper = document.exportHelper();
    {
        // What the sheet did before it showed, until it made its preview afterwards: the page,
        // read into a rich-text view and laid out there, all where the sheet opens.
        QElapsedTimer timer;
        timer.start();
        const std::optional<std::u16string> page =
            helper->exportData(document.lineCollection(), NBExportFormatHTML);
        const double made = milliseconds(timer);
        QTextBrowser view;
        view.resize(520, 400);
        auto* laidOut = new QTextDocument(&view);
        NBHTMLPrinter::laidOutPage(QString::fromStdU16String(page.value_or(u"")), *laidOut);
        view.setDocument(laidOut);
        view.show();
        laidOut->documentLayout()->documentSize();
        AppBench::settle();
        std::printf(
            "the page of %d lines made in %.0f ms; made, read and laid out in a view where the "
            "sheet opens (as the sheet did before it showed): %.0f ms\n",
            kLines, made, milliseconds(timer));
    }
    for (const int32_t format : {NBExportFormatRTF, NBExportFormatPDF}) {
        HeldThread held;
        QElapsedTimer timer;
        timer.start();
        QString error;
        const QString file =
            application.path("long." + NBExportHelper::fileExtensionForExportFormat(format));
        const bool written =
            helper->exportLineCollection(document.lineCollection(), file, format, false, &error);
        std::printf("%s of %d lines: %s after %.0f ms; the window's thread held at most %.0f ms\n",
                    qPrintable(NBExportHelper::fileNameForFormat(format)), kLines,
                    written ? "written" : "not written", milliseconds(timer), held.longest());
    }
    window->close();
    AppBench::settle();
    return 0;
}
