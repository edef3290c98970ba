// What the application's benchmarks share: the lines of a long working document, its file,
// and the real application started on the offscreen platform in a home of its own.
#ifndef NUMBERA_APP_BENCH_SUPPORT_H
#define NUMBERA_APP_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "MainQueue.h"
#include "NBAnswerColumnView.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEnvironmentController.h"
#include "NBLocalizationHelper.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "QtMainQueue.h"
#include "QtSettings.h"
#include "ResourceBundle.h"
#include "Settings.h"
#include "WorkingDocument.h"

#ifndef NUMBERA_SOURCE_DIR_DEFAULT
#define NUMBERA_SOURCE_DIR_DEFAULT ""
#endif

namespace AppBench {

// Line i of a long working document (WorkingDocument.h): headings, variables, references,
// money in several currencies, notes; its total has a value with a unit.
inline std::u16string mixedLine(int i) {
    return QString::fromStdString(WorkingDocument::line(i)).toStdU16String();
}

// Writes a document of `lines` lines made by `lineText`; says why on standard error when not.
inline bool writeDocument(const QString& path, int lines, std::u16string (*lineText)(int)) {
    auto collection = std::make_shared<NCLineCollection>();
    collection->beginBatchUpdate();
    for (int i = 0; i < lines; ++i)
        collection->addLine(NCLine::lineWithExpressionString(lineText(i)));
    collection->endBatchUpdate();
    std::string error;
    if (collection->archiveToPath(path.toStdString(), {}, &error)) return true;
    std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), error.c_str());
    return false;
}

// Events until an edit's or a command's follow-ups (tokens, answers, repaints) have all run.
inline void settle() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

// The document of the file in a window of 1000 × 700, shown and settled; none when the file
// cannot be read.
inline NBDocumentWindow* openWindow(const QString& path) {
    auto* document = new NBDocumentController;
    QString error;
    if (!document->readFromURL(path, &error)) return nullptr;
    auto* window = new NBDocumentWindow(document, QString());
    window->resize(1000, 700);
    window->show();
    settle();
    return window;
}

// A long document's text goes in by parts, the rest from the event loop after the first paint:
// a window used long after opening holds the whole text, each line in the block its number
// names.
inline void untilTextIsWhole(NBDocumentWindow& window) {
    const NBTextViewController& text = window.document().textViewController();
    while (text.isLoadingText()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The text and the answers painted now.
inline void repaint(NBDocumentWindow& window) {
    window.textView()->viewport()->repaint();
    window.answerColumn()->repaint();
}

// Counts the paints of a window's text and answers.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(NBDocumentWindow& window) {
        window.textView()->viewport()->installEventFilter(this);
        window.answerColumn()->installEventFilter(this);
    }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// From an input event already delivered to the window's first paint after it, as the event loop
// runs next: the follow-ups the edit posted, then the paint they asked for (Qt posts it behind
// them). A window that asked for no paint is painted here, so that no key goes untimed. What
// runs on timers after the paint is for the caller to time apart: a key that comes during it
// waits for it.
inline void untilPainted(NBDocumentWindow& window, PaintCounter& counter) {
    const int before = counter.paints;
    // Events posted while posted events are sent wait for the next round.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    if (counter.paints == before) repaint(window);
}

// The longest gap between two turns of the event loop since it was made: a timer that fires
// every millisecond finds the thread busy for as long as a key would wait. `beats` counts the
// turns it saw.
class HeldThread : public QObject {
  public:
    HeldThread() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_beats;
        });
        m_clock.start();
        m_timer.start();
    }
    // The gap still open counts too: a thread held until now has not turned since.
    double longest() const { return std::max(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last); }
    int beats() const { return m_beats; }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
    int m_beats = 0;
};

// The application launched with its environment loaded and no window open; its settings and
// data folders lie in a temporary home that goes with it.
class Application {
  public:
    Application(int& argc, char** argv) : m_qt(offscreen(argc), argv) {
        QApplication::setQuitOnLastWindowClosed(false);
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_root.path() + "/data").toUtf8());
        const QString source =
            qEnvironmentVariable("NUMBERA_SOURCE_DIR", NUMBERA_SOURCE_DIR_DEFAULT);
        const std::string resources = (source + "/Resources").toStdString();
        MainQueue::setShared(std::make_shared<QtMainQueue>());
        ResourceBundle::setMain(std::make_shared<ResourceBundle>(resources));
        NBLocalizationHelper::installLocalizedStringHook();
        m_settings = std::make_shared<QtSettings>(m_root.path() + "/config/Numbera/Numbera.conf");
        Settings::setStandard(m_settings);
        m_settings->setObject("NBShowWelcomeWindowOnLaunch", false);
        // Without a new document at launch the Open panel would wait for a user; the empty
        // Untitled document is closed below.
        m_settings->setObject("NBWantsNewDocumentOnLaunch", true);
        m_controller = std::make_unique<NBAppController>(
            *m_settings, resources, (m_root.path() + "/data/Numbera").toStdString());
        m_controller->launch();
        m_controller->environmentController()->completeLoading();
        m_controller->documents().closeAllDocuments();
    }
    ~Application() {
        m_controller->documents().closeAllDocuments();
        m_controller->applicationWillTerminate();
        m_controller.reset();
        Settings::setStandard(nullptr);
    }
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    NBAppController& controller() { return *m_controller; }
    // A path in the temporary home.
    QString path(const QString& name) const { return m_root.path() + "/" + name; }

  private:
    // The platform is chosen before the application object reads it.
    static int& offscreen(int& argc) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication m_qt;
    QTemporaryDir m_root;
    std::shared_ptr<QtSettings> m_settings;
    std::unique_ptr<NBAppController> m_controller;
};

// Runs the registered benchmarks in the application, which `shared` names meanwhile.
inline int runBenchmarks(int argc, char** argv, Application*& shared) {
    Application application(argc, argv);
    shared = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared = nullptr;
    return 0;
}

}  // namespace AppBench

#endif
