/*
 * Creates, opens and tracks the document windows, and keeps them in an activation order so
 * commands from other windows reach the right document. Recent files and the last normal window
 * frame are stored through NBUserDefaultsController. Open errors become alerts that are queued and
 * shown one at a time over the front window. Closing every unsaved window asks the user about each
 * one in turn and reports the outcome through a callback. Each window's windowClosed signal
 * removes it from both lists.
 */
#include "NBDocumentManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBOnScreenPlacement.h"
#include "NBTextView.h"
#include "NBUserDefaultsController.h"
#include "NSLocalizedString.h"

namespace {

// Holds the recent paths, newest first, written by noteRecentDocument as a list of UTF-16 strings.
constexpr const char* kRecentDocumentsKey = "NBRecentDocuments";
// Where the user last had a document window: its frame, "x y width height".
constexpr const char* kDocumentWindowFrameKey = "NBDocumentWindowFrame";

// Any missing, non-text or malformed value gives an empty QRect, and so does a side under 100
// pixels. For example, "10 20 80 300" gives QRect() because the width 80 is less than 100.
QRect rememberedDocumentWindowFrame() {
    const auto stored = NBUserDefaultsController::valueForKey(kDocumentWindowFrameKey);
    const auto* text = stored ? std::get_if<std::u16string>(&*stored) : nullptr;
    if (!text) return {};
    const QStringList parts =
        NBAppResources::toQString(*text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return {};
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    return frame.width() >= 100 && frame.height() >= 100 ? frame : QRect();
}

// Only a window shown in its normal state is stored, so a minimized, maximized or full-screen
// window never replaces the last normal frame.
void rememberDocumentWindowFrame(const QWidget* window) {
    if (!window->isVisible() || window->isMinimized() || window->isMaximized() ||
        window->isFullScreen())
        return;
    const QRect frame = window->frameGeometry();
    NBUserDefaultsController::setValueForKey(kDocumentWindowFrameKey,
                                             NBAppResources::toU16(QStringLiteral("%1 %2 %3 %4")
                                                                       .arg(frame.x())
                                                                       .arg(frame.y())
                                                                       .arg(frame.width())
                                                                       .arg(frame.height())));
}

}  // namespace

NBDocumentManager::NBDocumentManager(QObject* parent) : QObject(parent) {}

NBDocumentManager::~NBDocumentManager() {
    // Closes every window without asking, so nothing unsaved is asked about during destruction.
    closeAllDocuments();
    // An alert not shown yet, or shown over no window, belongs to no window that would take
    // it with it.
    for (const QPointer<QMessageBox>& pending : m_pendingOpenErrorAlerts) delete pending.data();
    if (m_openErrorAlert && !m_openErrorAlert->parent()) delete m_openErrorAlert.data();
}

// The first untitled window is named "Untitled" (localized), and later ones count on as "Untitled
// 2", "Untitled 3". openDraft shares this counter, and it never goes down.
NBDocumentWindow* NBDocumentManager::newDocument() {
    QString name = NBAppResources::toQString(NSLocalizedString(u"Untitled"));
    if (++m_untitledCount > 1) name += QStringLiteral(" %1").arg(m_untitledCount);
    return addWindow(new NBDocumentWindow(new NBDocumentController, name), true);
}

// A file that is already open returns its window, which is brought forward when display is set.
// Otherwise the file is read into a new controller and given a new window.
NBDocumentWindow* NBDocumentManager::openDocument(const QString& path, bool display) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A path that does not exist has an empty canonical path. It skips the duplicate search, and
    // the read gets the path as given.
    if (!canonical.isEmpty()) {
        for (NBDocumentWindow* window : m_documents) {
            if (QFileInfo(window->filePath()).canonicalFilePath() != canonical) continue;
            if (display) {
                window->bringToFront();
            }
            return window;
        }
    }
    auto* document = new NBDocumentController;
    // Each new controller gets the manager's current token limit before it reads.
    document->setTokenLimit(m_tokenLimit);
    QString error;
    // When the read fails, the controller is deleted and an alert is queued rather than shown.
    // WA_DeleteOnClose deletes each alert once it is closed, which is why the pending list holds
    // QPointers that can turn null.
    if (!document->readFromURL(canonical.isEmpty() ? path : canonical, &error)) {
        delete document;
        Diagnostics::error("Could not open the document " + path.toStdString() + ": " +
                           error.toStdString());
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), error, QMessageBox::Ok);
        alert->setObjectName(QStringLiteral("openErrorAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        m_pendingOpenErrorAlerts.emplace_back(alert);
        // At launch no window is there yet: the alert waits for the one the launch opens
        // instead. Alerts about several files come one after the other, each answering the
        // keyboard in its turn.
        QMetaObject::invokeMethod(this, &NBDocumentManager::showNextOpenErrorAlert,
                                  Qt::QueuedConnection);
        return nullptr;
    }
    // Only a file that was read successfully enters the recent list.
    noteRecentDocument(canonical.isEmpty() ? path : canonical);
    // When displaying, an empty and untouched Untitled window in front is replaced. The new window
    // takes its geometry, skips placement (placed is true), and the old one is then closed without
    // asking.
    QPointer<NBDocumentWindow> untouched = display ? untouchedUntitledWindow() : nullptr;
    NBDocumentWindow* window = new NBDocumentWindow(document, QString());
    if (untouched) window->setGeometry(untouched->geometry());
    addWindow(window, display, untouched != nullptr);
    if (untouched) untouched->closeWithoutAsking();
    return window;
}

// Returns the alert being shown, else the first pending alert still alive, else null.
QMessageBox* NBDocumentManager::openErrorAlert() const {
    if (m_openErrorAlert) return m_openErrorAlert;
    for (const QPointer<QMessageBox>& pending : m_pendingOpenErrorAlerts)
        if (pending) return pending;
    return nullptr;
}

void NBDocumentManager::showNextOpenErrorAlert() {
    // Only one alert is shown at a time. While one is visible, the next waits for that alert's
    // finished signal.
    if (m_openErrorAlert && m_openErrorAlert->isVisible()) return;
    // Drops pending alerts that were already deleted.
    while (!m_pendingOpenErrorAlerts.empty() && !m_pendingOpenErrorAlerts.front())
        m_pendingOpenErrorAlerts.erase(m_pendingOpenErrorAlerts.begin());
    if (m_pendingOpenErrorAlerts.empty()) return;
    QPointer<QMessageBox> alert = m_pendingOpenErrorAlerts.front();
    m_pendingOpenErrorAlerts.erase(m_pendingOpenErrorAlerts.begin());
    m_openErrorAlert = alert;
    // On the window the user works in, never behind it.
    QWidget* front = QApplication::activeWindow();
    // With no active window, the most recently added document window is used.
    if (!front && !m_documents.empty()) front = m_documents.back();
    // setParent resets the window flags, so the alert's own flags are passed back to keep it a
    // dialog.
    if (front) alert->setParent(front, alert->windowFlags());
    connect(alert, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(this, &NBDocumentManager::showNextOpenErrorAlert,
                                  Qt::QueuedConnection);
    });
    alert->open();
}

// The front window is untouched only when it has no file, no edits, is not the example document,
// and has empty text with no undo history. Failing any one of these returns null.
NBDocumentWindow* NBDocumentManager::untouchedUntitledWindow() const {
    NBDocumentWindow* front = currentDocument();
    if (!front || !front->filePath().isEmpty() || front->document().isDocumentEdited() ||
        front->document().isExampleDocument() || !front->textView()->document()->isEmpty() ||
        front->textView()->document()->isUndoAvailable())
        return nullptr;
    return front;
}

// An empty stored text gives an empty list.
QStringList NBDocumentManager::recentDocuments() {
    QStringList paths;
    const auto stored = NBUserDefaultsController::valueForKey(kRecentDocumentsKey);
    if (!stored) return paths;
    // The settings file gives a list of one entry back as a plain text.
    if (const auto* list = std::get_if<std::vector<std::u16string>>(&*stored))
        for (const std::u16string& path : *list) paths << NBAppResources::toQString(path);
    if (const auto* one = std::get_if<std::u16string>(&*stored); one && !one->empty())
        paths << NBAppResources::toQString(*one);
    return paths;
}

// Moves the path to the front, removes any duplicate of it, and trims the list to
// kRecentDocumentsLimit. Were the limit 3, the list [a, b, c] becomes [c, a, b] when c is noted,
// and [d, a, b] when d is noted. An empty path, such as an untitled window closing, changes
// nothing.
void NBDocumentManager::noteRecentDocument(const QString& path) {
    if (path.isEmpty()) return;
    QStringList paths = recentDocuments();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kRecentDocumentsLimit) paths.removeLast();
    std::vector<std::u16string> stored;
    for (const QString& entry : paths) stored.push_back(NBAppResources::toU16(entry));
    NBUserDefaultsController::setValueForKey(kRecentDocumentsKey, stored);
}

void NBDocumentManager::clearRecentDocuments() {
    NBUserDefaultsController::setValueForKey(kRecentDocumentsKey, std::vector<std::u16string>());
}

// A draft that cannot be read is only logged, with no alert. A draft that belongs to a file gets
// an empty name, as openDocument gives. A draft without a file takes its stored display name, or
// else the next Untitled number.
NBDocumentWindow* NBDocumentManager::openDraft(const QString& draftPath, bool display) {
    auto* document = new NBDocumentController;
    document->setTokenLimit(m_tokenLimit);
    QString error;
    if (!document->readDraft(draftPath, &error)) {
        delete document;
        Diagnostics::error("Warning: the draft " + draftPath.toStdString() +
                           " could not be read: " + error.toStdString());
        return nullptr;
    }
    QString name;
    if (document->fileURL().isEmpty()) {
        name = document->draftDisplayName();
        if (name.isEmpty()) {
            name = NBAppResources::toQString(NSLocalizedString(u"Untitled"));
            if (++m_untitledCount > 1) name += QStringLiteral(" %1").arg(m_untitledCount);
        }
    }
    return addWindow(new NBDocumentWindow(document, name), display);
}

NBDocumentWindow* NBDocumentManager::addWindow(NBDocumentWindow* window, bool display,
                                               bool placed) {
    // Placed as desktops place new windows: from the window the user works in, else where
    // the user last had one.
    if (!placed) {
        // The new window is not in m_documents yet, so it is placed only against the other
        // windows.
        std::vector<QWidget*> others(m_documents.begin(), m_documents.end());
        NBPlaceNewWindow(window, currentDocument(), others, rememberedDocumentWindowFrame());
    }
    // Gives the controller the manager's data folder before the window is listed.
    window->document().setDataFolder(m_dataFolder);
    m_documents.push_back(window);
    // On close, the handler saves the window's frame and its path, warns listeners while the
    // window is still listed, removes it from both lists, and then reports the change.
    connect(window, &NBDocumentWindow::windowClosed, this, [this](NBDocumentWindow* closed) {
        rememberDocumentWindowFrame(closed);
        // A file saved under a new name is remembered as it closes.
        noteRecentDocument(closed->filePath());
        emit documentWillClose(closed);
        m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), closed),
                          m_documents.end());
        m_activationOrder.erase(
            std::remove(m_activationOrder.begin(), m_activationOrder.end(), closed),
            m_activationOrder.end());
        emit documentsChanged();
    });
    // A new window counts as the most recently activated before it gets focus, so currentDocument
    // can return it at once.
    noteActivated(window);
    // The filter watches for WindowActivate to keep the activation order up to date.
    window->installEventFilter(this);
    if (m_windowPreparer) m_windowPreparer(window);
    NBKeepWindowOnScreen(window);
    if (display) window->bringToFront();
    emit documentsChanged();
    return window;
}

// Returns the active document window first. Failing that, it returns the most recently activated
// one that is visible and not minimized.
NBDocumentWindow* NBDocumentManager::currentDocument() const {
    for (NBDocumentWindow* window : m_documents)
        if (window->isActiveWindow()) return window;
    // From another window (the Numbers window), a command acts on the document the user
    // worked in last, never on one behind it that was not made active, nor on one out of sight.
    for (auto it = m_activationOrder.rbegin(); it != m_activationOrder.rend(); ++it)
        if ((*it)->isVisible() && !(*it)->isMinimized()) return *it;
    return nullptr;
}

// Removing the window first keeps each window in the order only once, with the newest at the end.
void NBDocumentManager::noteActivated(NBDocumentWindow* window) {
    m_activationOrder.erase(std::remove(m_activationOrder.begin(), m_activationOrder.end(), window),
                            m_activationOrder.end());
    m_activationOrder.push_back(window);
}

bool NBDocumentManager::eventFilter(QObject* watched, QEvent* event) {
    // Only windows still in m_documents are recorded, so an activation after a close cannot add a
    // closed window back.
    if (event->type() == QEvent::WindowActivate)
        if (auto* window = qobject_cast<NBDocumentWindow*>(watched);
            window &&
            std::find(m_documents.begin(), m_documents.end(), window) != m_documents.end())
            noteActivated(window);
    return QObject::eventFilter(watched, event);
}

// Untitled windows have no path and are left out.
QStringList NBDocumentManager::openFilePaths() const {
    QStringList paths;
    for (const NBDocumentWindow* window : m_documents)
        if (!window->filePath().isEmpty()) paths << window->filePath();
    return paths;
}

void NBDocumentManager::closeAllDocuments() {
    // Iterates over a copy, because each close runs the windowClosed handler, which erases from
    // m_documents.
    const auto windows = m_documents;
    for (NBDocumentWindow* window : windows) window->closeWithoutAsking();
    m_documents.clear();
    m_activationOrder.clear();
}

// Stops at the first window that refuses to close. Windows already closed stay closed.
bool NBDocumentManager::closeAllDocumentsAsking() {
    const auto windows = m_documents;
    for (NBDocumentWindow* window : windows)
        if (!window->close()) return false;
    return true;
}

// Collects the windows that would ask before closing and asks about them one by one. done(true)
// runs once all are closed, and done(false) runs at the first refusal.
void NBDocumentManager::reviewUnsavedDocuments(std::function<void(bool)> done) {
    std::vector<QPointer<NBDocumentWindow>> queue;
    for (NBDocumentWindow* window : m_documents)
        if (window->closingAsks()) queue.emplace_back(window);
    reviewNext(std::move(queue), std::move(done));
}

void NBDocumentManager::reviewNext(std::vector<QPointer<NBDocumentWindow>> queue,
                                   std::function<void(bool)> done) {
    // Skips windows that were deleted or no longer need to ask, for example ones saved in the
    // meantime.
    while (!queue.empty() && (!queue.front() || !queue.front()->closingAsks()))
        queue.erase(queue.begin());
    if (queue.empty()) {
        if (done) done(true);
        return;
    }
    QPointer<NBDocumentWindow> window = queue.front();
    queue.erase(queue.begin());
    // The question comes to the front with its window.
    window->bringToFront();
    window->closeAsking([this, queue = std::move(queue), done](bool closed) mutable {
        // A refusal ends the review, and the remaining windows stay open without being asked.
        if (!closed) {
            if (done) done(false);
            return;
        }
        // The next question once this window has finished closing.
        QMetaObject::invokeMethod(
            this, [this, queue = std::move(queue), done] { reviewNext(queue, done); },
            Qt::QueuedConnection);
    });
}
