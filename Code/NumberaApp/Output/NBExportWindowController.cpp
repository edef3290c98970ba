/*
 * Runs the export sheet, a window-modal dialog with a format pop-up, switches for the HTML page
 * and a live preview, leading on to the save panel or the mail hand-over. The controller keeps the
 * five switches and the selected format. flagDidChange mirrors them into the helper's shared HTML
 * style, and syncControls pushes them back into the widgets with their signals blocked. The
 * preview is rendered in parts on the GUI thread, and each request is numbered so that an older
 * one stops. Saving goes through a queued call to saveToPath, which writes through the helper and
 * remembers the format only on success. Digit keys pick a format through NBKeyForwardingWindow.
 */
#include "NBExportWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBFileDialogFolders.h"
#include "NBHTMLPrinter.h"
#include "NBInterfaceHelpers.h"
#include "NBPagePreview.h"
#include "NBProcessWindow.h"
#include "NBUserDefaultsController.h"
#include "NBUserDefaultsKeys.h"
#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

// The sheet's width without its options, and its size with them.
constexpr int kNarrowWidth = 248;
constexpr QSize kOptionsSize(560, 480);

}  // namespace

// Key forwarding window

NBKeyForwardingWindow::NBKeyForwardingWindow(QWidget* parent) : QDialog(parent) {
    // The controls would take the digits for themselves (a pop-up searches its items).
    qApp->installEventFilter(this);
}

// Pairs with the constructor: while installed, the filter sees the events of every object in the
// application.
NBKeyForwardingWindow::~NBKeyForwardingWindow() { qApp->removeEventFilter(this); }

bool NBKeyForwardingWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses reaching a widget of this window, while it is visible and has a delegate,
    // are offered on; everything else passes through untouched.
    if (event->type() != QEvent::KeyPress || !m_delegate || !isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    // A true answer from the delegate consumes the key, so the focused control never sees it.
    return m_delegate->window(*this, static_cast<QKeyEvent&>(*event));
}

// Controller

NBExportWindowController::NBExportWindowController(QObject* parent)
    : QObject(parent), m_exportHelper(std::make_shared<NBExportHelper>()) {
    // The remembered format is range-checked: anything outside 0 (PDF) to 5 (Mail), including
    // inlined HTML's 6, falls back to PDF.
    m_selectedExportFormat =
        static_cast<int32_t>(NBUserDefaultsController::integerForKey(NBDefaultExportFormat));
    if (m_selectedExportFormat < 0 || m_selectedExportFormat > NBExportFormatMail)
        m_selectedExportFormat = NBExportFormatPDF;
}

NBExportWindowController::~NBExportWindowController() { endLife(); }

void NBExportWindowController::endLife() {
    if (m_window) {
        // The delegate is cleared first, so the window being deleted cannot call back into a
        // controller that is itself being destroyed.
        m_window->setDelegate(nullptr);
        delete m_window;
    }
    delete m_savePanel;
}

QWidget* NBExportWindowController::optionsView() const { return m_optionsView; }

NBPagePreview* NBExportWindowController::preview() const { return m_preview; }

void NBExportWindowController::setExportHelper(std::shared_ptr<NBExportHelper> helper) {
    // A null helper or the same one is ignored. A new one brings its style's switches into the
    // controller without writing them to the defaults and without reloading the preview.
    if (!helper || helper == m_exportHelper) return;
    m_exportHelper = std::move(helper);
    const NKLineCollectionExporterHTMLStyle& style = *m_exportHelper->htmlStyle();
    m_showsTitle = style.showsDocumentTitle();
    m_showsDate = style.showsDocumentDate();
    m_showsLineNumbers = style.showsLineNumbers();
    m_showsStatistic = style.showsDocumentStatistic();
    m_wantsSyntaxColoring = style.enableSyntaxColoring();
    syncControls();
}

void NBExportWindowController::setShowsTitle(bool on) {
    if (on == m_showsTitle) return;
    m_showsTitle = on;
    // Title, date and syntax colouring are stored in the user defaults.
    flagDidChange(NBExportShowsTitle, on);
}

void NBExportWindowController::setShowsDate(bool on) {
    if (on == m_showsDate) return;
    m_showsDate = on;
    flagDidChange(NBExportShowsDate, on);
}

void NBExportWindowController::setShowsLineNumbers(bool on) {
    if (on == m_showsLineNumbers) return;
    m_showsLineNumbers = on;
    // No defaults key here: line numbers, like the statistic, last only as long as the helper's
    // style.
    flagDidChange(nullptr, on);
}

void NBExportWindowController::setShowsStatistic(bool on) {
    if (on == m_showsStatistic) return;
    m_showsStatistic = on;
    flagDidChange(nullptr, on);
}

void NBExportWindowController::setWantsSyntaxColoring(bool on) {
    if (on == m_wantsSyntaxColoring) return;
    m_wantsSyntaxColoring = on;
    flagDidChange(NBExportWantsSyntaxColoring, on);
}

void NBExportWindowController::flagDidChange(const char* defaultsKey, bool value) {
    if (defaultsKey) NBUserDefaultsController::setValueForKey(defaultsKey, value);
    // All five flags are written again, not just the one that changed, so the style always matches
    // the controller. This is the helper's shared style, so the next preview and export both use
    // it.
    NKLineCollectionExporterHTMLStyle& style = *m_exportHelper->htmlStyle();
    style.setShowsDocumentTitle(m_showsTitle);
    style.setShowsDocumentDate(m_showsDate);
    style.setShowsLineNumbers(m_showsLineNumbers);
    style.setShowsDocumentStatistic(m_showsStatistic);
    style.setEnableSyntaxColoring(m_wantsSyntaxColoring);
    syncControls();
    // Does nothing while the options are hidden.
    reloadPreview();
}

void NBExportWindowController::setSelectedExportFormat(int32_t format) {
    // Choosing a format does not store it; saveToPath stores it once a file exists.
    if (format == m_selectedExportFormat) return;
    m_selectedExportFormat = format;
    syncControls();
    updateOptionsView();
}

void NBExportWindowController::loadWindow() {
    // Built only once; later opens reuse the window and its widgets.
    if (m_window) return;
    m_window = new NBKeyForwardingWindow(m_parentWindow);
    m_window->setObjectName(QStringLiteral("exportSheet"));
    m_window->setWindowModality(Qt::WindowModal);
    m_window->setDelegate(this);

    m_formatLabel = new QLabel(m_window);
    m_formatLabel->setObjectName(QStringLiteral("formatLabel"));
    m_formatPopUp = new QComboBox(m_window);
    m_formatPopUp->setObjectName(QStringLiteral("formatPopUp"));
    // Adds one item per format from PDF (0) to Mail (5), each carrying its number as item data, so
    // lookups by data do not depend on position. Inlined HTML (6) is never offered.
    for (int32_t format = NBExportFormatPDF; format <= NBExportFormatMail; ++format) {
        const QString name = format == NBExportFormatMail
                                 ? QStringLiteral("Mail")
                                 : NBExportHelper::fileNameForFormat(format);
        m_formatPopUp->addItem(
            NBAppResources::toQString(NSLocalizedString(NBAppResources::toU16(name))), format);
    }
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(m_formatLabel);
    formatRow->addWidget(m_formatPopUp, 1);

    m_optionsView = new QWidget(m_window);
    m_optionsView->setObjectName(QStringLiteral("optionsView"));
    auto makeBox = [this](const char* name) {
        auto* box = new QCheckBox(m_optionsView);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    m_titleBox = makeBox("titleCheckBox");
    m_dateBox = makeBox("dateCheckBox");
    m_lineNumbersBox = makeBox("lineNumbersCheckBox");
    m_statisticBox = makeBox("statisticCheckBox");
    m_syntaxColoringBox = makeBox("syntaxColoringCheckBox");
    m_preview = new NBPagePreview(m_optionsView);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFrameShape(QFrame::Box);
    auto* boxes = new QGridLayout;
    boxes->addWidget(m_titleBox, 0, 0);
    boxes->addWidget(m_dateBox, 0, 1);
    boxes->addWidget(m_syntaxColoringBox, 0, 2);
    boxes->addWidget(m_lineNumbersBox, 1, 0);
    boxes->addWidget(m_statisticBox, 1, 1);
    auto* options = new QVBoxLayout(m_optionsView);
    options->setContentsMargins(0, 0, 0, 0);
    options->addLayout(boxes);
    options->addWidget(m_preview, 1);

    auto* buttons = new QDialogButtonBox(m_window);
    QPushButton* saveButton = buttons->addButton(localized(u"Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    QPushButton* cancelButton =
        buttons->addButton(localized(u"Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(m_window);
    layout->addLayout(formatRow);
    layout->addWidget(m_optionsView, 1);
    layout->addWidget(buttons);

    // An index of -1, meaning no current item, is ignored.
    connect(m_formatPopUp, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) setSelectedExportFormat(m_formatPopUp->itemData(index).toInt());
    });
    connect(m_titleBox, &QCheckBox::toggled, this, &NBExportWindowController::setShowsTitle);
    connect(m_dateBox, &QCheckBox::toggled, this, &NBExportWindowController::setShowsDate);
    connect(m_lineNumbersBox, &QCheckBox::toggled, this,
            &NBExportWindowController::setShowsLineNumbers);
    connect(m_statisticBox, &QCheckBox::toggled, this,
            &NBExportWindowController::setShowsStatistic);
    connect(m_syntaxColoringBox, &QCheckBox::toggled, this,
            &NBExportWindowController::setWantsSyntaxColoring);
    connect(saveButton, &QPushButton::clicked, this, &NBExportWindowController::save);
    // Cancel only hides the sheet; its widgets and state are kept for the next open.
    connect(m_window, &QDialog::rejected, this, [this] { m_window->hide(); });
    // Pages nobody will see are not made on.
    connect(m_window, &QDialog::finished, this, [this] { m_preview->showPreparing(); });
    awakeFromNib();
}

void NBExportWindowController::awakeFromNib() {
    // The switches the user keeps; the helper brings the rest when it is set.
    if (!m_exportHelper->htmlStyle()) return;
    m_titleBox->setText(localized(u"Show Title"));
    m_dateBox->setText(localized(u"Show Date"));
    m_lineNumbersBox->setText(localized(u"Show Line Numbers"));
    m_statisticBox->setText(localized(u"Show Statistic"));
    m_syntaxColoringBox->setText(localized(u"Syntax Coloring"));
    m_formatLabel->setText(localized(u"Format:"));
    syncControls();
}

void NBExportWindowController::syncControls() {
    if (!m_window) return;
    // Signals are blocked while the controls are set. Otherwise each change would come back
    // through the setters, writing defaults and reloading the preview for values that did not
    // change.
    const QSignalBlocker blockPopUp(m_formatPopUp);
    // findData gives -1 for a format missing from the pop-up, which leaves it with no current
    // item.
    m_formatPopUp->setCurrentIndex(m_formatPopUp->findData(m_selectedExportFormat));
    const std::pair<QCheckBox*, bool> boxes[] = {{m_titleBox, m_showsTitle},
                                                 {m_dateBox, m_showsDate},
                                                 {m_lineNumbersBox, m_showsLineNumbers},
                                                 {m_statisticBox, m_showsStatistic},
                                                 {m_syntaxColoringBox, m_wantsSyntaxColoring}};
    for (const auto& [box, on] : boxes) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
}

void NBExportWindowController::updateOptionsView() {
    if (!m_window) return;
    // PDF, HTML, RTF and Mail show the switches and the preview at 560 by 480. CSV and text get a
    // sheet 248 wide and only as tall as its remaining rows need.
    if (NBExportHelper::formatHasOptions(m_selectedExportFormat)) {
        m_optionsView->show();
        m_window->setFixedSize(kOptionsSize);
        // m_deferPreview is set only by openSheet, which starts the preview itself once the window
        // is open.
        if (!m_deferPreview) reloadPreview();
    } else {
        m_optionsView->hide();
        m_window->setFixedSize(kNarrowWidth, m_window->layout()->minimumSize().height());
    }
}

void NBExportWindowController::reloadPreview() {
    // Nothing is made while the options, and so the preview, are hidden.
    if (!m_preview || m_optionsView->isHidden()) return;
    m_preview->showPreparing();
    // The HTML page, whatever the format: it is what PDF, RTF and mail are made of. Its text is
    // made here a part at a time, the sheet answering between parts; its pages on another
    // thread, laid out as they print on the paper of Page Setup. A page asked for meanwhile
    // replaces the one being made.
    const quint64 generation = ++m_previewGeneration;
    const std::shared_ptr<NBExportRendering> page =
        m_exportHelper->startExportData(m_lineCollection, NBExportFormatHTML);
    const auto wanted = [this, generation] {
        return generation == m_previewGeneration && m_window && m_window->isVisible();
    };
    NBMakeInPartsLater(
        this, [page, wanted] { return !wanted() || page->makePart(); },
        [this, page, wanted] {
            // Checked again, since a newer request or a closed sheet may have come between the
            // last part and now.
            if (!wanted()) return;
            const std::optional<std::u16string> html = page->take();
            // A missing page shows as empty text; the page is laid out on the current Page Setup
            // paper.
            m_preview->showPage(html ? NBAppResources::toQString(*html) : QString(),
                                NBPrintInfo().pageLayout());
        });
}

void NBExportWindowController::openSheet() {
    loadWindow();
    syncControls();
    // The sheet shows at once; its preview is made after, and never keeps it waiting.
    m_deferPreview = true;
    updateOptionsView();
    m_deferPreview = false;
    // The preparing state is set before opening, so the page from an earlier open is not shown for
    // a moment.
    m_preview->showPreparing();
    m_window->open();
    reloadPreview();
}

void NBExportWindowController::cancel() {
    if (m_window) m_window->reject();
}

void NBExportWindowController::save() {
    // The sheet closes first, whichever way the export then goes.
    if (m_window) m_window->accept();
    if (m_selectedExportFormat != NBExportFormatMail) {
        displaySaveSheetForFormat(m_selectedExportFormat);
        return;
    }
    QString error;
    // A guarded pointer, because the mail failure may come later, after the parent window is gone;
    // in that case it is dropped.
    QPointer<QWidget> window = m_parentWindow;
    const bool mailed = m_exportHelper->exportLineCollectionToMail(
        m_lineCollection, &error, [window](const QString& reason) {
            if (window)
                showFailure(window, localized(u"The document could not be mailed."), reason);
        });
    // An empty error means the user cancelled the making of the page, which is not reported.
    if (!mailed && !error.isEmpty())
        m_alert =
            showFailure(m_parentWindow, localized(u"The document could not be mailed."), error);
}

void NBExportWindowController::displaySaveSheetForFormat(int32_t format) {
    setSelectedExportFormat(format);
    const QString extension = NBExportHelper::fileExtensionForExportFormat(format);
    // Mail and any format without an extension get no panel.
    if (extension.isEmpty()) return;
    // Any panel left from an earlier save is replaced.
    delete m_savePanel;
    auto* panel = new QFileDialog(m_parentWindow);
    m_savePanel = panel;
    panel->setObjectName(QStringLiteral("exportSavePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The label names the format: only our own panel has one to set.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // For PDF the filter reads "PDF (*.pdf)" with the localised name, and the proposed file name
    // is the document title plus ".pdf".
    panel->setNameFilter(
        QStringLiteral("%1 (*.%2)").arg(NBExportHelper::fileNameForFormat(format), extension));
    panel->setLabelText(
        QFileDialog::FileName,
        localized(u"Save %@ As:")
            .replace(QStringLiteral("%@"), NBExportHelper::fileNameForFormat(format)));
    // Starts in the folder chosen from the document's file path, which is empty for an unsaved
    // document.
    panel->setDirectory(
        NBFileDialogStartFolder(m_parentWindow ? m_parentWindow->windowFilePath() : QString()));
    panel->selectFile(m_exportHelper->documentTitle() + '.' + extension);
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::accepted, this, [this, panel] {
        const QStringList files = panel->selectedFiles();
        if (files.isEmpty()) return;
        NBNoteFileDialogChoice(files.front());
        // The panel is still inside its accept(), and the events a long export lets through
        // include the panel's own deletion: write once the panel is done with itself.
        QMetaObject::invokeMethod(
            this, [this, path = files.front()] { saveToPath(path, false); }, Qt::QueuedConnection);
    });
    panel->open();
}

bool NBExportWindowController::saveToPath(const QString& givenPath, bool hideExtension) {
    const QString extension = NBExportHelper::fileExtensionForExportFormat(m_selectedExportFormat);
    QString path = givenPath;
    // The extension is added unless it is already there in any letter case. For PDF, "report"
    // becomes "report.pdf" and "report.txt" becomes "report.txt.pdf", while "report.PDF" stays as
    // it is.
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += '.' + extension;
    QString error;
    bool cancelled = false;
    // Writes in the format selected by displaySaveSheetForFormat when it set the panel up.
    if (!m_exportHelper->exportLineCollection(m_lineCollection, path, m_selectedExportFormat,
                                              hideExtension, &error, &cancelled)) {
        // The user stopped it: nothing to tell.
        if (cancelled) return false;
        // The message names the file, not its whole path; the alert is kept in m_alert.
        m_alert = showFailure(m_parentWindow,
                              localized(u"The document could not be exported as “%@”.")
                                  .replace(QStringLiteral("%@"), QFileInfo(path).fileName()),
                              error);
        return false;
    }
    // Remembered only once the file exists.
    NBUserDefaultsController::setValueForKey(NBDefaultExportFormat,
                                             static_cast<int64_t>(m_selectedExportFormat));
    return true;
}

QWidget* NBExportWindowController::showFailure(QWidget* window, const QString& message,
                                               const QString& reason) {
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("exportAlert"));
    alert->setInformativeText(reason);
    // The failure is logged as well, together with its reason.
    Diagnostics::error("Alert: " + message.toStdString() + "\n" + reason.toStdString());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to its window when there is one, otherwise to the whole application; WA_DeleteOnClose
    // frees it once it is dismissed.
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    NBOpenInFront(alert);
    return alert;
}

bool NBExportWindowController::window(NBKeyForwardingWindow&, QKeyEvent& event) {
    const QString text = event.text();
    // Only a single character from "1" to "5" is taken, so Mail has no key; other keys go on to
    // the controls.
    if (text.size() != 1 || text < QStringLiteral("1") || text > QStringLiteral("5")) return false;
    // Each digit maps to the format one lower: "1" is PDF (0), "3" is CSV (2) and "5" is RTF (4).
    setSelectedExportFormat(text.at(0).unicode() - u'1');
    return true;
}
