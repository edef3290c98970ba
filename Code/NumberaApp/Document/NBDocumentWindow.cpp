/*
 * Shows one document: the window holds the text view and the answer column, owns its
 * NBDocumentController and connects it to the view controller and the toolbar. Saving, Save As,
 * reverting, reloading after an outside change and closing each ask through a window-modal message
 * box kept in m_sheet. While one is kept, the reload, revert and close questions do not open
 * another. closeEvent asks about unsaved changes unless m_closeConfirmed is set or closingAsks
 * says no. The answers set m_closeConfirmed and close again, and finishClosing reports the outcome
 * once to the callback given to closeAsking. At close the draft is kept or dropped according to
 * m_keepDraft.
 */
#include "NBDocumentWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NBDocumentToolbar.h"
#include "NBFFile.h"
#include "NBFileDialogFolders.h"
#include "NBInterfaceHelpers.h"
#include "NBKettraView.h"
#include "NBTextView.h"
#include "NBTutorialController.h"
#include "NBUserDefaultsController.h"
#include "NBUserDefaultsKeys.h"
#include "NBViewController.h"
#include "NCLineCollection.h"
#include "NSLocalizedString.h"
#include "NotificationCenter.h"

#if NUMBERA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

// The X server fills the native window with the text's background wherever the window has not
// painted yet: a window mapped while its program is busy (a long document opening or being
// restored) shows that, never black, until its first paint.
void giveNativeWindowTheBackground(QWidget* window) {
#if NUMBERA_HAVE_XCB
    // Only under X11: other platforms, and builds without xcb, leave the native background as it
    // is.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // Without a native window there is nothing to set yet; event() calls this again on
    // WinIdChange.
    if (!connection || !window->internalWinId()) return;
    const QColor colour = window->palette().color(QPalette::Base);
    const bool alpha = window->windowHandle() && window->windowHandle()->format().hasAlpha();
    // The colour is packed as alpha, red, green, blue bytes, with the alpha byte full only when
    // the window's format has alpha. A base colour of (255, 250, 240) gives 0x00FFFAF0 without
    // alpha and 0xFFFFFAF0 with it.
    const uint32_t pixel =
        (alpha ? 0xff000000u : 0u) | (static_cast<uint32_t>(colour.red()) << 16) |
        (static_cast<uint32_t>(colour.green()) << 8) | static_cast<uint32_t>(colour.blue());
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window->internalWinId()),
                                 XCB_CW_BACK_PIXEL, &pixel);
    // Flushed at once, so the server has the attribute even if the program stays busy before its
    // next flush.
    xcb_flush(connection);
#else
    (void)window;
#endif
}

}  // namespace

NBDocumentWindow::NBDocumentWindow(NBDocumentController* document, QString untitledName,
                                   QWidget* parent)
    : QMainWindow(parent),
      m_document(document),
      m_kettraView(new NBKettraView(this)),
      m_untitledName(std::move(untitledName)) {
    // An accepted close deletes the window, and the destructor deletes the document with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("documentWindow"));
    m_document->setParent(this);
    m_document->setDraftDisplayName(m_untitledName);
    setCentralWidget(m_kettraView);
    // The controller receives the text view and the answer column before the view controller is
    // created and set up on them.
    m_document->windowControllerDidLoadNib(m_kettraView->textView(), m_kettraView->answerColumn());
    connect(m_document, &NBDocumentController::documentEditedChanged, this,
            [this] { updateTitle(); });
    connect(m_document, &NBDocumentController::fileChangedByAnotherProgram, this,
            [this] { offerToReload(); });
    updateTitle();
    resize(NBKettraView::defaultWindowSize());
    m_viewController = new NBViewController(this, m_kettraView, m_document);
    m_viewController->setupViews();
    m_document->setViewController(m_viewController);
    m_toolbar = new NBDocumentToolbar(*this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // A single stored setting, which toggleToolbarShown writes, decides whether a new window's
    // toolbar shows.
    m_toolbar->setVisible(NBUserDefaultsController::boolForKey(NBToolbarVisible));
    // Screen readers name the panes (Qt gives a text field no name of its own).
    m_kettraView->textView()->setAccessibleName(localized(u"Calculations"));
    m_kettraView->answerColumn()->setAccessibleName(localized(u"Answers"));
    m_kettraView->textView()->setFocus();
    NBTutorialController::startIfNeeded(this);
    // Once the window shows, and after each read again: lines left as text are told of, the
    // same way whichever way the document came in.
    QTimer::singleShot(0, this, [this] { tellOfLinesLeftAsText(); });
    connect(m_document, &NBDocumentController::contentsReadAgain, this,
            [this] { tellOfLinesLeftAsText(); });
}

void NBDocumentWindow::tellOfLinesLeftAsText() {
    if (!m_document->takeLinesLeftAsTextToTell()) return;
    const std::optional<uint32_t> first = m_document->firstLineLeftAsText();
    const std::shared_ptr<NCLineCollection>& lines = m_document->lineCollection();
    if (!first || !lines) return;
    const QString limit = QString::fromStdString(NBFFileGroupedCount(m_document->tokenLimit()));
    const QString from = QString::fromStdString(NBFFileGroupedCount(uint64_t{*first} + 1));
    const QString to = QString::fromStdString(NBFFileGroupedCount(lines->countOfLines()));
    showAlert(tr("The document “%1” holds too much to evaluate.").arg(displayName()),
              tr("It holds more than %1 numbers, names, operators and references. Lines %2 to "
                 "%3 are shown as text, without answers; a line you edit is evaluated again.")
                  .arg(limit, from, to));
}

NBDocumentWindow::~NBDocumentWindow() {
    // The views outlive the document's controllers for a moment: they must not call them.
    textView()->setDelegate(nullptr);
    answerColumn()->setDataSource(nullptr);
    if (m_viewController) m_viewController->deregisterForNotifications();
    // Signals sent while the document is being deleted no longer reach this window's handlers
    // (updateTitle, offerToReload).
    disconnect(m_document, nullptr, this, nullptr);
    delete m_document;
}

NBTextView* NBDocumentWindow::textView() const { return m_kettraView->textView(); }

NBAnswerColumnView* NBDocumentWindow::answerColumn() const { return m_kettraView->answerColumn(); }

void NBDocumentWindow::toggleToolbarShown() {
    // Observers hear of the change before and after it, with this window as the object.
    NotificationCenter::defaultCenter().post(NBDocumentWindowToolbarWillChangeVisibleState, this);
    // Flips the visibility: a hidden toolbar shows, a shown one hides.
    m_toolbar->setVisible(m_toolbar->isHidden());
    NBUserDefaultsController::setValueForKey(NBToolbarVisible, !m_toolbar->isHidden());
    NotificationCenter::defaultCenter().post(NBDocumentWindowToolbarDidChangeVisibleState, this);
}

QString NBDocumentWindow::filePath() const { return m_document->fileURL(); }

QString NBDocumentWindow::displayName() const {
    // An untitled document shows the name given at construction, which is also its draft's display
    // name.
    if (filePath().isEmpty()) return m_untitledName;
    return QFileInfo(filePath()).fileName();
}

qsizetype NBDocumentWindow::selectedLocation() const { return textView()->textCursor().position(); }

void NBDocumentWindow::setSelectedLocation(qsizetype location) {
    // The selection becomes an empty range at the location.
    textView()->setSelectedRange({static_cast<uint64_t>(location), 0});
}

void NBDocumentWindow::updateTitle() {
    // Qt replaces the "[*]" placeholder with its modified marker while windowModified is true.
    setWindowTitle(displayName() + QStringLiteral("[*]"));
    setWindowFilePath(filePath());
    setWindowModified(m_document->isDocumentEdited());
}

void NBDocumentWindow::showAlert(const QString& title, const QString& text,
                                 const QString& otherAction, std::function<void()> other) {
    // The alert is window-modal, deleted once closed, and has Ok plus an optional second button.
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), title, QMessageBox::Ok, this);
    alert->setInformativeText(text);
    if (!otherAction.isEmpty() && other) {
        QPushButton* button = alert->addButton(otherAction, QMessageBox::ActionRole);
        // Once the alert is gone: the action may open a panel of its own on the window.
        connect(button, &QPushButton::clicked, this, [this, other = std::move(other)] {
            // Queued, so the action runs after the click has finished and the alert has gone; Save
            // As, for example, opens its own file dialog.
            QMetaObject::invokeMethod(this, other, Qt::QueuedConnection);
        });
    }
    alert->setObjectName(QStringLiteral("documentAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // Kept as m_sheet, so offerToReload, revertDocumentToSaved and closeEvent open no second
    // question meanwhile.
    m_sheet = alert;
    Diagnostics::error("Alert: " + title.toStdString() + "\n" + text.toStdString());
    NBOpenInFront(alert);
}

void NBDocumentWindow::offerToReload() {
    // An edited document is asked about when it is saved; a question already showing stays.
    if (m_document->isDocumentEdited() || m_sheet) return;
    auto* question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("reloadQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Question);
    question->setText(tr("The document “%1” was changed by another program.").arg(displayName()));
    question->setInformativeText(
        tr("It has no unsaved changes here. Do you want to reload it to see the other "
           "program’s changes?"));
    QPushButton* reload = question->addButton(tr("&Reload"), QMessageBox::AcceptRole);
    reload->setObjectName(QStringLiteral("reload"));
    QPushButton* keep = question->addButton(tr("&Keep This Version"), QMessageBox::RejectRole);
    question->setDefaultButton(reload);
    question->setEscapeButton(keep);
    question->setWindowModality(Qt::WindowModal);
    connect(question, &QMessageBox::buttonClicked, this, [this, reload](QAbstractButton* button) {
        // Typing meanwhile is kept: only a document still without changes is reloaded.
        if (button != reload || m_document->isDocumentEdited()) return;
        // Queued so the reload runs after the question has closed. A failed reload is shown as an
        // alert, and the title is updated either way.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QString error;
                if (!m_document->revertToContentsOfURL(filePath(), &error))
                    showAlert(tr("The document “%1” could not be reloaded.").arg(displayName()),
                              error);
                updateTitle();
            },
            Qt::QueuedConnection);
    });
    m_sheet = question;
    Diagnostics::error("Alert: " + question->text().toStdString());
    question->open();
}

bool NBDocumentWindow::mayWriteOverFileOnDisk() {
    // Nothing has changed on disk since the document was opened or saved, so there is nothing to
    // ask.
    if (!m_document->fileChangedOnDisk()) return true;
    QMessageBox question(this);
    question.setObjectName(QStringLiteral("newerFileQuestion"));
    question.setIcon(QMessageBox::Warning);
    question.setText(tr("The document “%1” was changed by another program since you opened or "
                        "saved it.")
                         .arg(displayName()));
    question.setInformativeText(tr("Saving replaces the other program’s changes with yours."));
    QPushButton* save = question.addButton(tr("&Save Anyway"), QMessageBox::DestructiveRole);
    save->setObjectName(QStringLiteral("saveAnyway"));
    QPushButton* cancel = question.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both keep the other program's version, so only a click on Save Anyway
    // returns true.
    question.setDefaultButton(cancel);
    question.setEscapeButton(cancel);
    question.setWindowModality(Qt::WindowModal);
    Diagnostics::error("Alert: " + question.text().toStdString());
    // exec() waits in a nested loop, so saveDocument gets the answer at once; this question is
    // never kept in m_sheet.
    question.exec();
    return question.clickedButton() == save;
}

bool NBDocumentWindow::saveDocument() {
    // Returns false before the user answers; Overwrite later calls saveDocument again, after
    // forgetOlderFormat.
    if (m_document->cameFromOlderFormat()) {
        askBeforeOverwritingOlderFormat();
        return false;
    }
    if (m_document->isExampleDocument()) {
        showAlert(localized(u"You can't save the example document"),
                  localized(u"Make a new document and do your work there."));
        return false;
    }
    // An untitled document goes through the Save As dialog, whose result is returned.
    if (filePath().isEmpty()) return saveDocumentAs();
    // Another program's changes are written over only when the user says so.
    if (!mayWriteOverFileOnDisk()) return false;
    QString error;
    if (m_document->saveToURL(filePath(), &error)) {
        updateTitle();
        return true;
    }
    // Another place may take the document where this one did not.
    showAlert(tr("The document “%1” could not be saved.").arg(displayName()), error,
              tr("Save &As…"), [this] { saveDocumentAs(); });
    return false;
}

bool NBDocumentWindow::saveDocumentAs(const QString& givenPath) {
    QString path = givenPath;
    if (path.isEmpty()) {
        // Untitled documents start in the dialog's start folder, named after the window with
        // ".numbera" added (for example "Untitled 2.numbera"); titled documents start at their own
        // path.
        const QString start = filePath().isEmpty()
                                  ? QDir(NBFileDialogStartFolder({}))
                                        .filePath(displayName() + QStringLiteral(".numbera"))
                                  : filePath();
        path = QFileDialog::getSaveFileName(this, QString(), start,
                                            QStringLiteral("Numbera (*.numbera)"));
        // A cancelled dialog returns false, which askToSaveBeforeClosing treats as keeping the
        // window open.
        if (path.isEmpty()) return false;
        NBNoteFileDialogChoice(path);
        // The extension is added only when the name has none: "budget" becomes "budget.numbera",
        // while "budget.txt" stays as it is.
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".numbera");
    }
    QString error;
    // A path given by the caller skips the dialog and the extension rule.
    if (m_document->saveToURL(path, &error)) {
        updateTitle();
        return true;
    }
    showAlert(tr("The document “%1” could not be saved as “%2”.")
                  .arg(displayName(), QFileInfo(path).fileName()),
              error);
    return false;
}

void NBDocumentWindow::revertDocumentToSaved() {
    // Reverting needs a file, unsaved changes and no other question on the window.
    if (filePath().isEmpty() || !m_document->isDocumentEdited() || m_sheet) return;
    auto* question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("revertQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setText(
        tr("Do you want to revert to the most recently saved version of the document “%1”?")
            .arg(displayName()));
    question->setInformativeText(tr("Your current changes will be lost."));
    QPushButton* revert = question->addButton(tr("Revert"), QMessageBox::DestructiveRole);
    revert->setObjectName(QStringLiteral("revert"));
    QPushButton* cancel = question->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    connect(question, &QMessageBox::buttonClicked, this, [this, revert](QAbstractButton* b) {
        if (b != revert) return;
        // Queued, so the revert runs after the question has closed; a failure shows an alert
        // instead.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QString error;
                if (m_document->revertToContentsOfURL(filePath(), &error)) {
                    updateTitle();
                    return;
                }
                showAlert(tr("The document “%1” could not be reverted.").arg(displayName()), error);
            },
            Qt::QueuedConnection);
    });
    m_sheet = question;
    question->open();
}

void NBDocumentWindow::askToSaveBeforeClosing() {
    auto* question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("closeQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setText(
        tr("Do you want to save the changes made to the document “%1”?").arg(displayName()));
    question->setInformativeText(tr("Your changes will be lost if you don’t save them."));
    // S and D answer from the keyboard, as the design's Command-D does.
    QPushButton* save = question->addButton(tr("&Save"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    QPushButton* discard = question->addButton(tr("&Don’t Save"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("dontSave"));
    QPushButton* cancel = question->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    question->setDefaultButton(save);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    // A question closed without an answer (its window closed) cancels, as its Cancel does.
    auto answered = std::make_shared<bool>(false);
    connect(question, &QObject::destroyed, this, [this, answered] {
        if (!*answered) finishClosing(false);
    });
    connect(question, &QMessageBox::buttonClicked, this,
            [this, save, discard, answered](QAbstractButton* b) {
                *answered = true;
                if (b == discard) {
                    // m_closeConfirmed lets the next closeEvent pass without asking. The close is
                    // queued so the question finishes closing first.
                    m_closeConfirmed = true;
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
                } else if (b == save) {
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            // A failed save, or a Save As left without a name, keeps the window
                            // open.
                            if (!saveDocument()) {
                                finishClosing(false);
                                return;
                            }
                            m_closeConfirmed = true;
                            close();
                        },
                        Qt::QueuedConnection);
                } else {
                    // Cancel tells the closeAsking callback that the window stays open.
                    finishClosing(false);
                }
            });
    m_sheet = question;
    question->open();
}

void NBDocumentWindow::askBeforeOverwritingOlderFormat() {
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("olderFormatAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(localized(u"Saving Numbera Document Alert Title"));
    alert->setInformativeText(localized(u"Saving Numbera Document Alert Description"));
    QPushButton* saveAs = alert->addButton(localized(u"Save As..."), QMessageBox::AcceptRole);
    saveAs->setObjectName(QStringLiteral("saveAs"));
    QPushButton* overwrite =
        alert->addButton(localized(u"Overwrite"), QMessageBox::DestructiveRole);
    overwrite->setObjectName(QStringLiteral("overwrite"));
    QPushButton* cancel = alert->addButton(localized(u"Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    alert->setDefaultButton(saveAs);
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    // Cancel, or closing the alert, does nothing more: saveDocument has already returned false.
    connect(alert, &QMessageBox::buttonClicked, this,
            [this, saveAs, overwrite](QAbstractButton* b) {
                if (b == overwrite) {
                    // The file is written in today's format from now on; the next save asks
                    // nothing.
                    m_document->forgetOlderFormat();
                    QMetaObject::invokeMethod(
                        this, [this] { saveDocument(); }, Qt::QueuedConnection);
                } else if (b == saveAs) {
                    QTimer::singleShot(100, this, [this] { saveDocumentAs(); });
                }
            });
    m_sheet = alert;
    alert->open();
}

bool NBDocumentWindow::event(QEvent* event) {
    // The native window is made as the window first shows; the desktop's palette may change.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::PaletteChange)
        giveNativeWindowTheBackground(this);
    return QMainWindow::event(event);
}

void NBDocumentWindow::bringToFront() {
    // Raising and activating leave a minimized window in the task bar: the user would see
    // nothing happen.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void NBDocumentWindow::closeWithoutAsking() {
    // The application is going away: unsaved work stays as a draft for the next launch.
    m_keepDraft = true;
    m_closeConfirmed = true;
    // A question still showing is closed along with the window.
    if (m_sheet) m_sheet->close();
    close();
}

bool NBDocumentWindow::closingAsks() const {
    // The user who asked not to be questioned closes a document never saved without it.
    return m_document->isDocumentEdited() &&
           !(NBUserDefaultsController::suppressesSaveDocumentAlert() &&
             !m_document->hasBeenUserSaved());
}

void NBDocumentWindow::closeAsking(std::function<void(bool closed)> done) {
    // finishClosing runs this callback at most once, with the outcome.
    m_closeDone = std::move(done);
    // A close question already showing is not a reason to fail here: close() below finds it and
    // waits for its answer.
    if (m_sheet && m_sheet->objectName() != QLatin1String("closeQuestion")) {
        // Another question is open on the window: it is answered first.
        m_sheet->raise();
        finishClosing(false);
        return;
    }
    // close() runs closeEvent. If that asks, the callback learns the answer later through
    // finishClosing.
    close();
}

void NBDocumentWindow::finishClosing(bool closed) {
    // A window the user closed directly has no caller waiting.
    if (!m_closeDone) return;
    // The callback is taken out before it runs, so a callback that starts another closeAsking
    // keeps its new callback.
    std::function<void(bool)> done = std::move(m_closeDone);
    m_closeDone = nullptr;
    done(closed);
}

void NBDocumentWindow::closeEvent(QCloseEvent* event) {
    const bool asks = closingAsks();
    // The close is refused and the window stays. The answer to askToSaveBeforeClosing closes it
    // again with m_closeConfirmed set.
    if (!m_closeConfirmed && asks) {
        event->ignore();
        if (!m_sheet) askToSaveBeforeClosing();
        return;
    }
    // The application going away keeps the draft for the next launch. A document the user
    // closed does not come back: a decision not to save drops its draft, and so does a close
    // the user asked not to be questioned about.
    if (m_keepDraft)
        m_document->writeDraftIfNeeded();
    else
        m_document->discardDraft();
    // The document still answers here, after its draft has been decided and before the window is
    // deleted.
    emit windowClosed(this);
    event->accept();
    // The caller learns of the close only after the event has been accepted.
    finishClosing(true);
}
