/*
 * Drives one find-and-replace dialog over whichever text view m_textOfFront returns at the time of
 * each action, so the panel follows the front document instead of holding a text of its own.
 * Searching goes through QTextDocument::find from the current selection and wraps once round the
 * end. Replacing never edits the text here: it hands ranges of the unchanged text to the Replacer,
 * which makes the edit and its undo step. The status label reports the last outcome and is cleared
 * whenever either field changes. Return in the search field presses the default button, Next, and
 * Return in the replacement field is caught by the event filter and replaces.
 */
#include "NBFindPanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "NBAppResources.h"
#include "NBOnScreenPlacement.h"
#include "NBWindowShortcuts.h"
#include "NSLocalizedString.h"

namespace {

// Looks the key up with NSLocalizedString and converts the result to a QString for the panel's
// titles, labels and status text.
QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

}  // namespace

// Both callbacks are kept and asked afresh at each action; a null textOfFront or an empty replacer
// makes the actions beep and return false or 0 rather than fail.
NBFindPanel::NBFindPanel(std::function<QTextEdit*()> textOfFront, Replacer replacer,
                         QWidget* parent)
    : QDialog(parent, Qt::Tool),
      m_textOfFront(std::move(textOfFront)),
      m_replacer(std::move(replacer)),
      m_field(new QLineEdit(this)),
      m_replaceField(new QLineEdit(this)),
      m_status(new QLabel(this)) {
    setObjectName(QStringLiteral("findPanel"));
    setWindowTitle(localized(u"Find"));
    // Not modal, so the user can go on typing in the document while the panel stays open.
    setModal(false);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setMinimumWidth(260);
    m_replaceField->setObjectName(QStringLiteral("replaceField"));
    m_status->setObjectName(QStringLiteral("findStatus"));
    // What the panel says has a line of its own under the fields, there from the start: the
    // panel keeps its size whatever it says, and the buttons leave it no room beside them.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_status->setMinimumHeight(m_status->fontMetrics().height());
    auto* replaceAll = new QPushButton(localized(u"Replace All"), this);
    replaceAll->setObjectName(QStringLiteral("replaceAllButton"));
    // Only Next is the default; the other buttons are kept from becoming default when focused, so
    // Return in the search field always means Find Next.
    replaceAll->setAutoDefault(false);
    auto* replace = new QPushButton(localized(u"Replace"), this);
    replace->setObjectName(QStringLiteral("replaceButton"));
    replace->setAutoDefault(false);
    auto* previous = new QPushButton(localized(u"Previous"), this);
    previous->setObjectName(QStringLiteral("findPreviousButton"));
    previous->setAutoDefault(false);
    auto* next = new QPushButton(localized(u"Next"), this);
    next->setObjectName(QStringLiteral("findNextButton"));
    next->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(localized(u"Find:"), this), 0, 0);
    fields->addWidget(m_field, 0, 1);
    fields->addWidget(new QLabel(localized(u"Replace:"), this), 1, 0);
    fields->addWidget(m_replaceField, 1, 1);
    fields->addWidget(m_status, 2, 1);
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(replaceAll);
    buttons->addWidget(replace);
    buttons->addWidget(previous);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &NBFindPanel::findNext);
    connect(previous, &QPushButton::clicked, this, &NBFindPanel::findPrevious);
    connect(replace, &QPushButton::clicked, this, &NBFindPanel::replace);
    connect(replaceAll, &QPushButton::clicked, this, &NBFindPanel::replaceAll);
    // Any edit to either field clears the status, so "Not found" or "Replaced" never describes
    // strings the user has since changed.
    connect(m_field, &QLineEdit::textChanged, m_status, &QLabel::clear);
    connect(m_replaceField, &QLineEdit::textChanged, m_status, &QLabel::clear);
    // Return in the replacement replaces; in the text looked for it finds the next.
    m_replaceField->installEventFilter(this);
    NBAddCloseShortcuts(this);
    NBKeepWindowOnScreen(this);
}

bool NBFindPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_replaceField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and keypad Enter count only without other modifiers; keypad Enter carries
        // KeypadModifier, which the mask lets through.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            replace();
            // Consumed so the dialog does not also press its default button and find the next
            // match.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NBFindPanel::hideEvent(QHideEvent* event) {
    // Closed while the user works in it, the panel hands the keys back to the text.
    const bool wasActive = isActiveWindow();
    QDialog::hideEvent(event);
    if (!wasActive) return;
    // With no front text nothing gets the focus back.
    if (QTextEdit* text = m_textOfFront ? m_textOfFront() : nullptr) {
        text->window()->raise();
        text->window()->activateWindow();
        text->setFocus(Qt::OtherFocusReason);
    }
}

QString NBFindPanel::replaceString() const { return m_replaceField->text(); }

void NBFindPanel::setReplaceString(const QString& text) { m_replaceField->setText(text); }

QString NBFindPanel::findString() const { return m_field->text(); }

void NBFindPanel::setFindString(const QString& text) { m_field->setText(text); }

void NBFindPanel::showPanel() {
    QTextEdit* text = m_textOfFront ? m_textOfFront() : nullptr;
    if (text) {
        // QTextCursor::selectedText marks paragraph and line breaks with these separator
        // characters, so a multi-line selection is left out and the field keeps its earlier text.
        const QString selected = text->textCursor().selectedText();
        // A selection within one line is what the user means to look for.
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator) &&
            !selected.contains(QChar::LineSeparator))
            m_field->setText(selected);
        // Placed only when it first shows; a panel already visible stays where the user put it.
        // Example: a window whose right edge is at x 1000 and a panel 300 wide give the panel a
        // left edge of 1000 - 300 - 20 = 680, and a top 40 below the window's top.
        if (!isVisible()) {
            // Just below the top of the document's window, clear of its text's first line.
            const QRect window = text->window()->geometry();
            // Sized first, so that width() below is the laid-out width of the panel.
            adjustSize();
            move(window.right() - width() - 20, window.top() + 40);
        }
    }
    show();
    raise();
    activateWindow();
    m_field->setFocus();
    m_field->selectAll();
}

void NBFindPanel::showReplacePanel() {
    showPanel();
    // With an empty search field the focus stays there from showPanel, since a replacement needs
    // something to replace.
    if (m_field->text().isEmpty()) return;
    m_replaceField->setFocus();
    m_replaceField->selectAll();
}

bool NBFindPanel::findNext() { return find(false); }

bool NBFindPanel::findPrevious() { return find(true); }

// quiet suppresses both the beep and the "Not found" status; replace uses it to look ahead without
// reporting a miss.
bool NBFindPanel::find(bool backwards, bool quiet) {
    QTextEdit* text = m_textOfFront ? m_textOfFront() : nullptr;
    const QString wanted = m_field->text();
    if (!text || wanted.isEmpty()) {
        if (!quiet) QApplication::beep();
        return false;
    }
    // Without FindCaseSensitively or FindWholeWords, matching ignores case and also finds the
    // string inside words.
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // With a selection the search starts after it (before it when backwards), so a repeated Next
    // moves on instead of finding the same match again.
    QTextCursor found = text->document()->find(wanted, text->textCursor(), flags);
    if (found.isNull()) {
        // Round the end (or the start) of the text.
        QTextCursor from(text->document());
        if (backwards) from.movePosition(QTextCursor::End);
        found = text->document()->find(wanted, from, flags);
    }
    if (found.isNull()) {
        if (quiet) return false;
        m_status->setText(localized(u"Not found"));
        QApplication::beep();
        return false;
    }
    m_status->clear();
    text->setTextCursor(found);
    text->ensureCursorVisible();
    return true;
}

bool NBFindPanel::replace() {
    QTextEdit* text = m_textOfFront ? m_textOfFront() : nullptr;
    const QString wanted = m_field->text();
    if (!text || wanted.isEmpty() || !m_replacer) {
        QApplication::beep();
        return false;
    }
    const QTextCursor selected = text->textCursor();
    // Only found text is replaced: as Find matches it, whatever its letters' case.
    if (!selected.hasSelection() ||
        selected.selectedText().compare(wanted, Qt::CaseInsensitive) != 0)
        return find(false);
    // The single range is the selection as it stands, in positions of the text before the edit.
    if (!m_replacer({{selected.selectionStart(), selected.selectionEnd()}}, m_replaceField->text(),
                    QStringLiteral("Replace"))) {
        QApplication::beep();
        return false;
    }
    // The last one replaced leaves nothing to find: no beep for that.
    if (!find(false, true)) m_status->setText(localized(u"Replaced"));
    return true;
}

int NBFindPanel::replaceAll() {
    QTextEdit* text = m_textOfFront ? m_textOfFront() : nullptr;
    const QString wanted = m_field->text();
    if (!text || wanted.isEmpty() || !m_replacer) {
        QApplication::beep();
        return 0;
    }
    // Every match is gathered before anything changes, so all ranges refer to the unedited text,
    // and a replacement that contains the search string cannot be found again and replaced twice.
    std::vector<std::pair<int, int>> ranges;
    QTextCursor found(text->document());
    // Each search begins after the previous match, so matches never overlap: "aa" in "aaa" gives
    // only the range 0 to 2.
    while (!(found = text->document()->find(wanted, found)).isNull())
        ranges.emplace_back(found.selectionStart(), found.selectionEnd());
    if (ranges.empty()) {
        m_status->setText(localized(u"Not found"));
        QApplication::beep();
        return 0;
    }
    // The document refuses while it shows its answers in the text.
    if (!m_replacer(ranges, m_replaceField->text(), QStringLiteral("Replace All"))) {
        m_status->clear();
        QApplication::beep();
        return 0;
    }
    // The count is of the ranges handed to the replacer once it accepted them.
    const int count = static_cast<int>(ranges.size());
    m_status->setText(localized(u"%1 replaced").arg(count));
    return count;
}
