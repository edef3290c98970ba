/*
 * A self-test that runs on its own worker thread and hands each interface step to the GUI thread
 * through a queued call, waiting until that step has finished. It opens kDocumentCount documents,
 * toggles the toolbars of the first one still open, pauses and then closes them. It then opens one
 * more document, closes it and counts every tracked controller that outlives it in m_leaks.
 * m_ownDocuments records only the windows the test made, so the user's windows are never closed.
 * m_cancelled, set by the destructor, stops the worker at its next wait.
 */
#include "NBAppTester.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Diagnostics.h"
#include "NBAnswerColumnController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBKettraView.h"
#include "NBTextViewController.h"
#include "NCLineCollection.h"

namespace {

void log(const std::string& message) { Diagnostics::write(Diagnostics::Stream::output, message); }

}  // namespace

NBAppTester::NBAppTester(NBDocumentManager& documents, QObject* parent)
    : QObject(parent), m_documents(documents) {}

NBAppTester::~NBAppTester() {
    m_cancelled = true;
    if (m_thread.joinable()) m_thread.join();
}

// A pause function set through setPause replaces both real-time waits below.
void NBAppTester::pause(double seconds) {
    if (m_pause) {
        m_pause(seconds);
        return;
    }
    const auto milliseconds = static_cast<int>(seconds * 1000);
    // On the GUI thread a nested event loop serves events until the timer quits it, so the
    // interface keeps running; on the worker thread a plain sleep is enough.
    if (QThread::currentThread() == thread()) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

// Returns true once the action has run. The promise is shared with the queued lambda, so a lambda
// that runs after the worker has stopped waiting still has a valid promise to complete.
bool NBAppTester::onMainThread(const std::function<void()>& action) {
    if (m_cancelled) return false;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Queued rather than blocking: a tester going away while a action waits must not wait for
    // the GUI thread that is destroying it.
    QMetaObject::invokeMethod(
        this,
        [action, done] {
            action();
            done->set_value();
        },
        Qt::QueuedConnection);
    // Polls every 20 ms rather than blocking, so that the destructor's m_cancelled stops the wait
    // and its join can finish.
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (m_cancelled) return false;
    return true;
}

void NBAppTester::runAsychronousTests() {
    log("Starting Asynchronous App Tests");
    // Taken before any test window opens, so the window the user was working in can be raised
    // again at the end.
    m_userWindow = QApplication::activeWindow();
    m_thread = std::thread([this] {
        log("Starting Document Window Lifecycle Tests");
        testDocumentWindowLifecycle();
        log("Starting Deallocation Success Test");
        if (!onMainThread([this] { runDeallocationSuccessTests(); })) return;
        log("Asynchronous Test Finished");
        // A closing separator of 67 dashes followed by a blank line.
        log(std::string(67, '-') + "\n\n");
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Runs on the GUI thread. Releasing the keep-running token lets the application
                // end if no windows remain; when the tester is deleted, the destructor's join
                // waits for the worker to finish its last step.
                if (m_userWindow) {
                    m_userWindow->raise();
                    m_userWindow->activateWindow();
                }
                emit finished();
                m_keepRunning.reset();
                deleteLater();
            },
            Qt::QueuedConnection);
    });
}

void NBAppTester::testDocumentWindowLifecycle() {
    for (int i = 0; i < kDocumentCount; ++i) {
        Diagnostics::writef(Diagnostics::Stream::output, "Opening Document %i of %ld", i,
                            static_cast<long>(kDocumentCount));
        if (!onMainThread([this] { showDocument(); })) return;
    }
    log("Finished opening windows");
    log("Toggling Toolbars");
    if (!onMainThread([this] { toggleToolbars(); })) return;
    pause(1.0);
    log("Closing windows");
    // The result is ignored because nothing follows this step.
    onMainThread([this] { closeAllDocuments(); });
}

void NBAppTester::showDocument() {
    if (NBDocumentWindow* window = m_documents.newDocument())
        m_ownDocuments.emplace_back(window);
    else
        Diagnostics::error("Error: the document could not be made");
}

void NBAppTester::toggleToolbars() {
    NBDocumentWindow* window = nullptr;
    for (const QPointer<NBDocumentWindow>& own : m_ownDocuments)
        if (own) {
            window = own;
            break;
        }
    if (!window) {
        log("WARNING: No document found");
        return;
    }
    for (QToolBar* toolbar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        toolbar->setVisible(!toolbar->isVisible());
}

void NBAppTester::closeAllDocuments() {
    // Its own documents were never edited: none asks, and the user's stay as they are.
    const std::vector<QPointer<NBDocumentWindow>> own = std::move(m_ownDocuments);
    m_ownDocuments.clear();
    for (const QPointer<NBDocumentWindow>& window : own)
        if (window) window->closeWithoutAsking();
    // Closed windows are deleted from the event loop; the next action counts on them gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

NBDocumentWindow* NBAppTester::makeDocumentClosingAllOthers(bool closeAll) {
    if (closeAll) closeAllDocuments();
    NBDocumentWindow* window = m_documents.newDocument();
    if (window)
        m_ownDocuments.emplace_back(window);
    else
        Diagnostics::error("Error creating document: the document could not be made");
    pause(1.0);
    return window;
}

void NBAppTester::runDeallocationSuccessTests() {
    // Closes the test's earlier documents first, so only this new window's objects are checked.
    QPointer<NBDocumentWindow> window = makeDocumentClosingAllOthers(true);
    if (!window) return;
    // Guarded pointers stand for retain counts: each must be empty once the document closed.
    std::vector<std::pair<std::string, QPointer<QObject>>> controllers = {
        {"NBKettraView", window->kettraView()},
        {"NBTextViewController", &window->document().textViewController()},
        {"NBAnswerColumnController", &window->document().answerColumnController()},
        {"NBDocumentController", &window->document()},
    };
    // The line collection is shared-owned, so a weak pointer that has expired after the close
    // shows that it was freed.
    std::weak_ptr<NCLineCollection> lines = window->document().lineCollection();
    window->closeWithoutAsking();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& [name, controller] : controllers) {
        // A null QPointer means that QObject was destroyed. Each controller still alive adds one
        // to m_leaks and is logged, and the run continues.
        if (controller.isNull()) continue;
        ++m_leaks;
        Diagnostics::errorf(
            "*** Assertion failure in NBAppTester, NBAppTester.cpp:65: "
            "Controller %s not deallocated when document closed",
            name.c_str());
    }
    if (!lines.expired()) {
        ++m_leaks;
        Diagnostics::error(
            "*** Assertion failure in NBAppTester, NBAppTester.cpp:65: "
            "Controller NCLineCollection not deallocated when document closed");
    }
}
