// The window state: what the next launch brings back of the windows open now. It is taken at
// quit, and kept while the application runs, a moment after the windows change, so that a
// session that ends without quitting (a crash, a kill) comes back as the user left it too.
#include <QFileInfo>
#include <QTimer>

#include "Diagnostics.h"
#include "NBAppController.h"
#include "NBBackgroundWrites.h"
#include "NBDocumentController.h"
#include "NBDocumentDrafts.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBFileWriting.h"
#include "NBGlobalActionController.h"
#include "NBNumeralsWindowController.h"
#include "NBOnScreenPlacement.h"
#include "NBWindowRestoration.h"

namespace {

// What the window showed, as its document's view keys (the texts of the file's information
// are the file's, not the window's).
NSKeyedArchive viewInfoOf(const NBDocumentController& document) {
    NSKeyedArchive view;
    for (const auto& [key, value] : document.documentInfoDictionary(true))
        if (!std::holds_alternative<std::u16string>(value)) view.setValue(value, key);
    return view;
}

std::optional<double> numberIn(const NSKeyedArchive& archive, const char* key) {
    const auto found = archive.values().find(key);
    if (found == archive.values().end()) return std::nullopt;
    return std::visit(
        [](const auto& value) -> std::optional<double> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::u16string>)
                return std::nullopt;
            else
                return static_cast<double>(value);
        },
        found->second);
}

}  // namespace

void NBAppController::restoreWindows() {
    if (!m_dataFolder) return;
    QStringList drafts = NBDocumentDrafts::drafts(dataFolder());
    std::vector<NBWindowRestoration::OtherWindow> others;
    const std::vector<NBWindowRestoration::Entry> entries =
        NBWindowRestoration::read(dataFolder(), &others);
    // Behind the documents, which the user comes back to.
    for (const NBWindowRestoration::OtherWindow& other : others)
        if (other.name == QLatin1String(NBWindowRestoration::kNumbersWindow))
            if (NBNumeralsWindowController* numbers = m_globalActions->numeralsWindowController()) {
                numbers->restoreGeometry(other.geometry);
                numbers->showNumeralsWindow();
            }
    // Drafts nobody restores were left by a session that ended before its window state was
    // kept: their work is offered back as it was. One holding a file's work takes the place of
    // that file's window, should the state restore it without a draft (the session ended
    // between the draft's first writing and the state taking it in): never the file twice.
    for (const NBWindowRestoration::Entry& entry : entries)
        if (!entry.draftPath.isEmpty())
            drafts.removeAll(QFileInfo(entry.draftPath).absoluteFilePath());
    std::vector<NBDocumentWindow*> leftOver;
    for (const QString& draft : drafts)
        if (NBDocumentWindow* window = m_documents->openDraft(draft, false))
            leftOver.push_back(window);
    const auto leftOverOf = [&leftOver](const QString& filePath) -> NBDocumentWindow* {
        const QString file = QFileInfo(filePath).canonicalFilePath();
        if (file.isEmpty()) return nullptr;
        for (auto it = leftOver.begin(); it != leftOver.end(); ++it)
            if (QFileInfo((*it)->filePath()).canonicalFilePath() == file) {
                NBDocumentWindow* window = *it;
                leftOver.erase(it);
                return window;
            }
        return nullptr;
    };
    for (const NBWindowRestoration::Entry& entry : entries) {
        // Shown once restored: what restoring takes of a long document (the lines above the
        // selection laid out) would otherwise keep a window mapped and black meanwhile.
        NBDocumentWindow* window = nullptr;
        if (!entry.draftPath.isEmpty()) window = m_documents->openDraft(entry.draftPath, false);
        // A left-over draft's lines keep their own states: the entry's are of the file's lines.
        NBDocumentWindow* draftsWindow = nullptr;
        if (!window && !entry.filePath.isEmpty())
            window = draftsWindow = leftOverOf(entry.filePath);
        if (!window && !entry.filePath.isEmpty())
            window = m_documents->openDocument(entry.filePath, false);
        if (!window) continue;
        if (!draftsWindow)
            window->document().restoreLineStates(NBWindowRestoration::lineStateRuns(entry));
        // What the window showed, before its geometry: an area shown or hidden changes the
        // window's height, which the geometry then gives back as it was.
        window->document().restoreViewInfo(
            [&entry](const char* key) { return numberIn(entry.viewInfo, key); });
        // The geometry once shown: the desktop's frame around the window is known then.
        window->bringToFront();
        if (!entry.geometry.isEmpty()) {
            NBKeepPlaceGiven(window);
            window->restoreGeometry(entry.geometry);
        }
        if (entry.answerPaletteVisible) window->document().restoreAnswerPalette();
    }
    for (NBDocumentWindow* window : leftOver) window->bringToFront();
}

NBWindowRestoration::Entry NBAppController::RestorableWindow::encodedEntry() const {
    NBWindowRestoration::Entry encoded = entry;
    encoded.lineStateRuns = NBDocumentController::encodeLineStateRuns(lineStates);
    return encoded;
}

std::vector<NBAppController::RestorableWindow> NBAppController::restorableWindows() const {
    std::vector<RestorableWindow> windows;
    for (NBDocumentWindow* window : m_documents->documents())
        windows.push_back({window,
                           {window->filePath(),
                            window->saveGeometry(),
                            window->document().draftPath(),
                            {},
                            window->document().answerPaletteIsVisible(),
                            {},
                            viewInfoOf(window->document())},
                           window->document().restorableLineStateRuns()});
    return windows;
}

std::vector<NBWindowRestoration::OtherWindow> NBAppController::otherRestorableWindows() const {
    std::vector<NBWindowRestoration::OtherWindow> windows;
    NBNumeralsWindowController* numbers =
        m_globalActions ? m_globalActions->loadedNumeralsWindow() : nullptr;
    if (numbers && numbers->isVisible())
        windows.push_back({NBWindowRestoration::kNumbersWindow, numbers->saveGeometry()});
    return windows;
}

void NBAppController::documentWillClose(NBDocumentWindow* window) {
    if (!m_quitWindows) return;
    // Its document has decided: saved under a name, kept as a draft, or neither.
    for (RestorableWindow& restorable : *m_quitWindows) {
        if (restorable.window != window) continue;
        restorable.entry.filePath = window->filePath();
        restorable.entry.draftPath = window->document().draftPath();
        restorable.closed = true;
    }
}

void NBAppController::saveWindowStateAtQuit() {
    if (!m_dataFolder) return;
    if (m_windowStateTimer) m_windowStateTimer->stop();
    // A state kept during the session and still being written lands before this one.
    NBBackgroundWrites::waitForWritingThread();
    // A quit in progress kept what its windows were before any closed; otherwise the windows
    // are all still open.
    std::vector<RestorableWindow> windows =
        m_quitWindows ? std::move(*m_quitWindows) : restorableWindows();
    m_quitWindows.reset();
    std::vector<RestorableWindow> kept;
    for (RestorableWindow& restorable : windows) {
        if (!restorable.closed && restorable.window) {
            NBDocumentController& document = restorable.window->document();
            document.writeDraftIfNeeded();
            restorable.entry.filePath = restorable.window->filePath();
            restorable.entry.draftPath = document.draftPath();
        }
        restorable.window = nullptr;
        if (!restorable.entry.filePath.isEmpty() || !restorable.entry.draftPath.isEmpty())
            kept.push_back(std::move(restorable));
    }
    const QString folder = dataFolder();
    NBBackgroundWrites::run(
        QStringLiteral("windowState"), tr("the window state"),
        NBWindowRestoration::stateFilePath(folder),
        [folder, kept, others = otherRestorableWindows()]() -> std::optional<QString> {
            std::vector<NBWindowRestoration::Entry> entries;
            for (const RestorableWindow& restorable : kept)
                entries.push_back(restorable.encodedEntry());
            QString failure;
            if (NBWindowRestoration::save(folder, entries, &failure, others)) return std::nullopt;
            return failure;
        });
}

void NBAppController::windowStateMayHaveChanged() {
    if (!m_dataFolder || m_isLaunching || isTerminating()) return;
    if (!m_windowStateTimer) {
        m_windowStateTimer = new QTimer(this);
        m_windowStateTimer->setSingleShot(true);
        m_windowStateTimer->setInterval(kWindowStateDelayMilliseconds);
        connect(m_windowStateTimer, &QTimer::timeout, this,
                &NBAppController::keepWindowStateDuringSession);
    }
    m_windowStateTimer->start();
}

void NBAppController::keepWindowStateDuringSession() {
    if (!m_dataFolder || isTerminating()) return;
    // Only the states are taken here; their encoding, the text and its comparison with the
    // state kept last are the writing thread's.
    std::vector<RestorableWindow> windows;
    for (RestorableWindow& restorable : restorableWindows()) {
        restorable.window = nullptr;
        if (!restorable.entry.filePath.isEmpty() || !restorable.entry.draftPath.isEmpty())
            windows.push_back(std::move(restorable));
    }
    const QString path = NBWindowRestoration::stateFilePath(dataFolder());
    // Quitting writes it for good and tells of a failure: here a failure is only logged.
    NBBackgroundWrites::runOnWritingThread(
        this,
        [path, windows, others = otherRestorableWindows(),
         kept = m_keptWindowState]() -> std::optional<QString> {
            std::vector<NBWindowRestoration::Entry> entries;
            for (const RestorableWindow& restorable : windows)
                entries.push_back(restorable.encodedEntry());
            const QByteArray text = NBWindowRestoration::stateFileText(entries, others);
            if (text == *kept) return std::nullopt;
            QString reason;
            if (NBWriteFile(path, text, &reason)) {
                *kept = text;
                return std::nullopt;
            }
            kept->clear();
            return reason;
        },
        [](const std::optional<QString>& failure) {
            if (!failure) return;
            Diagnostics::error("Warning: the window state could not be kept: " +
                               failure->toStdString());
        });
}
