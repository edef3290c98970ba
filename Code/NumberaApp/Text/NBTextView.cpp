#include "NBTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

#include "Diagnostics.h"
#include "NBTextAttributes.h"
#include "NBTextLayout.h"
#include "NBTextViewAccessibility.h"
#include "NBTextViewMetrics.h"
#include "NBWindowShortcuts.h"

namespace {

// The name the edits made while it lives take as one step to undo.
class UndoActionNaming {
  public:
    UndoActionNaming(NBTextViewDelegate* delegate, const QString& name) : m_delegate(delegate) {
        if (m_delegate) m_delegate->setPendingUndoActionName(name);
    }
    ~UndoActionNaming() {
        if (m_delegate) m_delegate->setPendingUndoActionName({});
    }
    UndoActionNaming(const UndoActionNaming&) = delete;
    UndoActionNaming& operator=(const UndoActionNaming&) = delete;

  private:
    NBTextViewDelegate* m_delegate;
};

}  // namespace

QString NBNormalizedTextViewString(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    text.replace(QChar(0x2028), QChar(u'\n'));
    text.replace(QChar(0x2029), QChar(u'\n'));
    text.replace(QChar(0x2009), QChar(u' '));
    return text;
}

NBTextView::NBTextView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("calculationTextView"));
    // Before anything watches the document: a new layout is announced as a change of the
    // whole text. Qt's own layout moves every later block on each edit.
    auto* layout = new NBTextLayout(document());
    document()->setDocumentLayout(layout);
    layout->setPaintDevice(viewport());
    NBInstallTextViewAccessibility();
    // Data a view made for its selection is made in full once it goes to the clipboard (a copy
    // or a cut), before the text can change: only the selection offered to other programs waits
    // until one of them reads it.
    static const bool makesCopiesAtOnce = [] {
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] {
            if (const auto* data = dynamic_cast<const NBTextMimeData*>(
                    QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)))
                data->makeAll();
        });
        return true;
    }();
    (void)makesCopiesAtOnce;
}

NBTextView::~NBTextView() = default;

void NBTextView::setup() {
    m_metrics = std::make_shared<NBTextViewMetrics>(this);
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFormatting(QTextEdit::AutoNone);
    document()->setDefaultFont(NBTextAttributes::defaultTextViewFont());
    // The text container inset, 3 points across and 5 down.
    document()->setDocumentMargin(4);
    setViewportMargins(0, 1, 0, 0);
    QTextCursor cursor(document());
    cursor.setBlockFormat(NBTextAttributes::defaultTextViewParagraphStyle());
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

bool NBTextView::setSelectedRange(NSRange range) {
    // A range is one of the whole text (the lines', the copy's): past what is in, the rest of
    // a text still going in goes in first. Taken short, the caret would stay at the top, where
    // a Return moves every reference below it.
    if (m_delegate && NSMaxRange(range) > static_cast<uint64_t>(document()->characterCount() - 1))
        m_delegate->textViewNeedsWholeText();
    const uint64_t length = static_cast<uint64_t>(document()->characterCount() - 1);
    if (range.location > length || range.length > length - range.location) {
        Diagnostics::errorf("Warning: %s [Line %d] Invalid Range Set on Text View: {%llu, %llu}",
                            "-[NBTextView setSelectedRanges:affinity:stillSelecting:]", __LINE__,
                            static_cast<unsigned long long>(range.location),
                            static_cast<unsigned long long>(range.length));
        return false;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(range.location));
    cursor.setPosition(static_cast<int>(range.location + range.length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return true;
}

bool NBTextView::setSelectedRangeKeepingView(NSRange range) {
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    if (!setSelectedRange(range)) return false;
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    if (!isVisible()) m_keepsViewOnFirstShow = true;
    return true;
}

void NBTextView::showEvent(QShowEvent* event) {
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    QTextEdit::showEvent(event);
    watchWindowPaints();
    if (!m_keepsViewOnFirstShow) return;
    m_keepsViewOnFirstShow = false;
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
}

NSRange NBTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    return {static_cast<uint64_t>(cursor.selectionStart()),
            static_cast<uint64_t>(cursor.selectionEnd() - cursor.selectionStart())};
}

bool NBTextView::insertPlainText(const QString& text) {
    QTextCursor cursor = textCursor();
    const QString normalized = NBNormalizedTextViewString(text);
    if (m_delegate &&
        !m_delegate->textViewMayReplace(cursor.selectionStart(), cursor.selectionEnd(),
                                        normalized.toStdU16String()))
        return false;
    cursor.insertText(normalized);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void NBTextView::refuseEdit(const QString& why) {
    m_editRefused = true;
    QApplication::beep();
    showNotice(why);
}

void NBTextView::showNotice(const QString& text) {
    Diagnostics::error("Notice: " + text.toStdString());
    if (!m_notice) {
        m_notice = new QLabel(this);
        m_notice->setObjectName(QStringLiteral("textNotice"));
        m_notice->setWordWrap(true);
        m_notice->setFocusPolicy(Qt::NoFocus);
        m_notice->setMargin(6);
        m_notice->setAutoFillBackground(true);
        m_notice->setFrameShape(QFrame::Box);
        QPalette palette = m_notice->palette();
        palette.setColor(QPalette::Window, QColor(255, 244, 196));
        palette.setColor(QPalette::WindowText, Qt::black);
        m_notice->setPalette(palette);
        m_notice->installEventFilter(this);
        m_noticeTimer = new QTimer(this);
        m_noticeTimer->setSingleShot(true);
        connect(m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);
    }
    m_notice->setText(text);
    placeNotice();
    m_notice->show();
    m_notice->raise();
    // Long enough to be read once the typing stops.
    m_noticeTimer->start(10000);
}

void NBTextView::placeNotice() {
    if (!m_notice) return;
    const QRect area = viewport()->geometry();
    const int width = std::max(80, area.width() - 16);
    m_notice->setFixedWidth(width);
    const int height = m_notice->heightForWidth(width);
    // Below the text unless the line being typed is there: the notice never hides it.
    const int caret = cursorRect().center().y();
    const int top = caret > area.height() / 2 ? area.top() + 8 : area.bottom() - 8 - height;
    m_notice->setGeometry(area.left() + 8, top, width, height);
}

void NBTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    placeNotice();
}

void NBTextView::watchWindowPaints() {
    QWidget* top = window();
    if (top == m_paintingWindow) return;
    if (m_paintingWindow) m_paintingWindow->removeEventFilter(this);
    m_paintingWindow = top;
    if (top) top->installEventFilter(this);
}

bool NBTextView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_notice && event->type() == QEvent::MouseButtonPress) {
        m_notice->hide();
        return true;
    }
    // A window paints what was marked since its last paint in one go, as it gets this event:
    // the blocks an edit moved are marked now, or they would be painted once more after it.
    if (watched == m_paintingWindow && event->type() == QEvent::UpdateRequest) {
        if (auto* layout = qobject_cast<NBTextLayout*>(document()->documentLayout()))
            layout->reportPendingChanges();
    }
    return QTextEdit::eventFilter(watched, event);
}

void NBTextView::takeKeysAfterInsertion() {
    QTextCursor caret = textCursor();
    if (caret.hasSelection()) {
        caret.clearSelection();
        setTextCursor(caret);
    }
    if (QWidget* top = window(); top && !top->isActiveWindow()) top->activateWindow();
    setFocus(Qt::OtherFocusReason);
    ensureCursorVisible();
}

bool NBTextView::holdsRightToLeftLetter(std::u16string_view text) {
    // Unit by unit, as Qt reads a block's direction.
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        const QChar::Direction direction = QChar::direction(c);
        return direction == QChar::DirR || direction == QChar::DirAL;
    });
}

void NBTextView::setTextDirectionForText(std::u16string_view text) {
    setLeftToRightForText(!holdsRightToLeftLetter(text));
}

void NBTextView::textWasInserted(std::u16string_view text) {
    if (!m_leftToRightForText || !holdsRightToLeftLetter(text)) return;
    // The whole text is laid out again: not while Qt reports the edit.
    QMetaObject::invokeMethod(
        this, [this] { setLeftToRightForText(false); }, Qt::QueuedConnection);
}

void NBTextView::setLeftToRightForText(bool leftToRight) {
    if (leftToRight == m_leftToRightForText) return;
    QTextOption option = document()->defaultTextOption();
    // A direction set by anyone else is left alone.
    const Qt::LayoutDirection own =
        m_leftToRightForText ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
    if (option.textDirection() != own) return;
    m_leftToRightForText = leftToRight;
    option.setTextDirection(leftToRight ? Qt::LeftToRight : Qt::LayoutDirectionAuto);
    document()->setDefaultTextOption(option);
}

QStringList NBTextView::supportedPasteboardTypes() const {
    if (m_delegate) return m_delegate->supportedPasteboardTypes();
    return {QStringLiteral("NBLinesPboardType"), QStringLiteral("NBTextAttachmentPboardType")};
}

int NBTextView::characterIndexAtPoint(const QPoint& point) const {
    const QPointF inDocument(point.x() + horizontalScrollBar()->value(),
                             point.y() + verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
}

bool NBTextView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && m_delegate &&
        m_delegate->textViewClaimsShortcut(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        // Text being composed stands in the caret's block's own layout, before and after the
        // event.
        NBTextLayout::noteFormatsOfItsOwn(textCursor().block());
        const bool handled = QTextEdit::event(event);
        NBTextLayout::noteFormatsOfItsOwn(textCursor().block());
        return handled;
    }
    const bool handled = QTextEdit::event(event);
    if (event->type() == QEvent::KeyPress && m_delegate) m_delegate->textViewKeyTaken();
    return handled;
}

void NBTextView::mouseMoveEvent(QMouseEvent* event) {
    if (m_delegate) m_delegate->textViewMouseMoved(characterIndexAtPoint(event->pos()));
    // Past the drag distance Qt starts to drag the selection: the press is no click any more.
    if (m_pressTaken >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->pos() - m_pressTakenAt).manhattanLength() > QApplication::startDragDistance())
        m_pressTaken = -1;
    if (!(event->buttons() & Qt::LeftButton)) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    // A drag of the selection starts here, and once it ends Qt takes the text moved into
    // another window away from this one: that step is the move's, named as a move within the
    // text is.
    const UndoActionNaming naming(m_delegate, QStringLiteral("Drop"));
    QTextEdit::mouseMoveEvent(event);
}

void NBTextView::mousePressEvent(QMouseEvent* event) {
    m_pressTaken = -1;
    m_releaseTaken = false;
    const int position = characterIndexAtPoint(event->pos());
    if (m_delegate && event->button() == Qt::LeftButton &&
        m_delegate->textViewMousePress(position, 1)) {
        event->accept();
        if (event->modifiers() != Qt::NoModifier) {
            m_releaseTaken = true;
            return;
        }
        // The delegate selected the character alone. Qt drags a selection that is pressed on
        // once the pointer moves past the drag distance, and puts the caret where the button
        // comes up if it does not: the press goes on to Qt, and a release without a drag
        // selects the character again.
        m_pressTaken = position;
        m_pressTakenAt = event->pos();
        QTextEdit::mousePressEvent(event);
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void NBTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_pressTaken = -1;
    m_releaseTaken = false;
    if (m_delegate && event->button() == Qt::LeftButton &&
        m_delegate->textViewMousePress(characterIndexAtPoint(event->pos()), 2)) {
        event->accept();
        m_releaseTaken = true;
        return;
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void NBTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && std::exchange(m_releaseTaken, false)) {
        // Qt saw no press: its release would move the caret away from what the delegate chose.
        event->accept();
        return;
    }
    const int clicked = event->button() == Qt::LeftButton ? std::exchange(m_pressTaken, -1) : -1;
    QTextEdit::mouseReleaseEvent(event);
    if (clicked >= 0 && m_delegate && clicked < document()->characterCount() - 1)
        m_delegate->textViewMousePress(clicked, 1);
}

void NBTextView::leaveEvent(QEvent* event) {
    if (m_delegate) m_delegate->textViewMouseMoved(-1);
    QTextEdit::leaveEvent(event);
}

void NBTextView::placeCaretForMenuAt(const QPoint& point) {
    // A click on the selection opens the menu for the selection; anywhere else the menu is the
    // clicked line's, so the caret goes where a left click would have put it.
    const QTextCursor clicked = cursorForPosition(point);
    const QTextCursor selection = textCursor();
    const int at = clicked.position();
    if (selection.hasSelection()
            ? at >= selection.selectionStart() && at <= selection.selectionEnd()
            : at == selection.position())
        return;
    setTextCursor(clicked);
}

void NBTextView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) placeCaretForMenuAt(event->pos());
    // The delegate makes the whole menu: the stock one would undo and paste past it.
    std::unique_ptr<QMenu> menu;
    if (m_delegate) {
        menu = std::make_unique<QMenu>(this);
        menu->setObjectName(QStringLiteral("textContextMenu"));
        m_delegate->textViewContextMenu(*menu, characterIndexAtPoint(event->pos()));
    }
    if (!menu || menu->actions().isEmpty()) menu.reset(createStandardContextMenu(event->pos()));
    if (menu) menu->exec(event->globalPos());
}

namespace {

// Names the undo step of the edits made while it lives.

QString undoActionNameForKey(const QKeyEvent& event, bool selection) {
    if (event.matches(QKeySequence::Cut)) return QStringLiteral("Cut");
    if (event.matches(QKeySequence::Paste)) return QStringLiteral("Paste");
    // A selection taken away with Backspace or Delete is a deletion, not typing.
    if (selection && (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete))
        return QStringLiteral("Delete");
    return QStringLiteral("Typing");
}

}  // namespace

bool NBTextView::joinsLines(const QKeyEvent& event) const {
    const QTextCursor caret = textCursor();
    if (isReadOnly() || caret.hasSelection() || (event.modifiers() & ~Qt::KeypadModifier))
        return false;
    if (event.key() == Qt::Key_Backspace) return caret.atBlockStart() && caret.blockNumber() > 0;
    if (event.key() == Qt::Key_Delete) return caret.atBlockEnd() && caret.block().next().isValid();
    return false;
}

void NBTextView::keyPressEvent(QKeyEvent* event) {
    if (m_delegate && m_delegate->textViewLeavesKeyToCompletion(*event)) {
        event->ignore();
        return;
    }
    const UndoActionNaming naming(m_delegate,
                                  undoActionNameForKey(*event, textCursor().hasSelection()));
    if (m_delegate && m_delegate->textViewKeyPress(*event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) && m_delegate) {
        m_delegate->undo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo) && m_delegate) {
        m_delegate->redo();
        event->accept();
        return;
    }
    // Shift+Return would put a line separator inside the block: a line is a block. Qt resets
    // the format of an empty formatted block on Return instead of breaking it: the block is
    // broken here, keeping the paragraph style.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QTextCursor cursor = textCursor();
        if (m_delegate && !m_delegate->textViewMayReplace(cursor.selectionStart(),
                                                          cursor.selectionEnd(), u"\n")) {
            event->accept();
            return;
        }
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertBlock();
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    // Backspace at the start of a line or Delete at its end joins two lines, in an edit block
    // of its own as Return's break is: the references the join renumbers are rewritten in the
    // same step to undo, and Qt joins an edit only to a step made as a block.
    if (joinsLines(*event)) {
        QTextCursor cursor = textCursor();
        const bool backwards = event->key() == Qt::Key_Backspace;
        const int from = backwards ? cursor.position() - 1 : cursor.position();
        if (m_delegate && !m_delegate->textViewMayReplace(from, from + 1, u"")) {
            event->accept();
            return;
        }
        cursor.beginEditBlock();
        if (backwards)
            cursor.deletePreviousChar();
        else
            cursor.deleteChar();
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    // An Alt chord that named no menu and no keystroke replacement means nothing.
    if (NBIsMeaninglessAltChord(*event)) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
    const QString typed = event->text();
    if (m_delegate && !typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        m_delegate->insertTextFinished(typed.toStdU16String());
}

void NBTextMimeData::setDataMaker(const QString& format, Maker maker, Reads reads) {
    m_makers[format] = {std::move(maker), reads};
}

QStringList NBTextMimeData::formats() const {
    QStringList all = QMimeData::formats();
    for (const auto& [format, maker] : m_makers)
        if (!all.contains(format)) all << format;
    return all;
}

bool NBTextMimeData::hasFormat(const QString& format) const {
    return m_makers.count(format) || QMimeData::hasFormat(format);
}

bool NBTextMimeData::isMade(const QString& format) const {
    return !m_makers.count(format) && QMimeData::hasFormat(format);
}

QVariant NBTextMimeData::retrieveData(const QString& format, QMetaType type) const {
    const auto maker = m_makers.find(format);
    if (maker != m_makers.end()) {
        const Maker make = std::move(maker->second.make);
        m_makers.erase(maker);
        if (QByteArray bytes = make(); !bytes.isNull())
            const_cast<NBTextMimeData*>(this)->setData(format, bytes);
    }
    return QMimeData::retrieveData(format, type);
}

void NBTextMimeData::makeAll() const {
    for (;;) {
        const auto reading = std::find_if(m_makers.begin(), m_makers.end(), [](const auto& maker) {
            return maker.second.reads == Reads::TheView;
        });
        if (reading == m_makers.end()) return;
        // A copy: making the format takes its maker, name and all, away.
        const QString format = reading->first;
        retrieveData(format, QMetaType());
    }
}

QMimeData* NBTextView::createMimeDataFromSelection() const {
    auto* data = new NBTextMimeData;
    data->setText(NBNormalizedTextViewString(textCursor().selectedText()));
    if (m_delegate) m_delegate->writeSelectionToPasteboard(*data);
    return data;
}

bool NBTextView::canInsertFromMimeData(const QMimeData* source) const {
    for (const QString& type : supportedPasteboardTypes())
        if (source->hasFormat(type)) return true;
    return source->hasText();
}

void NBTextView::dropEvent(QDropEvent* event) {
    const QObject* source = event->source();
    if ((source == this || source == viewport()) && event->dropAction() == Qt::MoveAction &&
        !isReadOnly() && textCursor().hasSelection()) {
        moveDraggedSelection(event);
        // Qt's own drop would take away the caret it draws where the drop would go while the
        // drag moves; left, it stays drawn there for good in place of the real caret.
        QDragLeaveEvent leave;
        QTextEdit::dragLeaveEvent(&leave);
        if (m_delegate) m_delegate->textViewDropEnded();
        return;
    }
    {
        // The step is named when Qt closes the drop's edit, after the insertion.
        const UndoActionNaming naming(m_delegate, QStringLiteral("Drop"));
        m_dropping = true;
        m_editRefused = false;
        QTextEdit::dropEvent(event);
        m_dropping = false;
    }
    if (m_editRefused) {
        // Nothing went in: a text moved here from another window stays in it.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
    if (m_delegate) m_delegate->textViewDropEnded();
    if (event->isAccepted() && !isReadOnly()) takeKeysAfterInsertion();
}

void NBTextView::moveDraggedSelection(QDropEvent* event) {
    const QTextCursor selected = textCursor();
    QTextCursor insertion = cursorForPosition(event->position().toPoint());
    if (insertion.position() >= selected.selectionStart() &&
        insertion.position() <= selected.selectionEnd()) {
        // Dropped onto itself: nothing moves.
        event->ignore();
        return;
    }
    // The dragged text is read before it goes away.
    if (const auto* data = dynamic_cast<const NBTextMimeData*>(event->mimeData())) data->makeAll();
    const UndoActionNaming naming(m_delegate, QStringLiteral("Drop"));
    if (m_delegate)
        m_delegate->textViewMoveBegins(selected.selectionStart(), selected.selectionEnd());
    // The step opens where the text goes away: undone, the caret goes back there.
    QTextCursor removal(document());
    removal.setPosition(selected.selectionStart());
    removal.beginEditBlock();
    removal.setPosition(selected.selectionEnd(), QTextCursor::KeepAnchor);
    removal.removeSelectedText();
    removal.endEditBlock();
    if (m_delegate) m_delegate->textViewEditContinues();
    // The insertion point followed the removal.
    setTextCursor(insertion);
    const int landing = insertion.position();
    QTextCursor step(document());
    step.joinPreviousEditBlock();
    m_dropping = true;
    insertFromMimeData(event->mimeData());
    if (m_delegate) m_delegate->textViewMovedTextLanded(landing);
    m_dropping = false;
    step.endEditBlock();
    // No selection is left for the drag to take away once it ends.
    QTextCursor caret = textCursor();
    caret.clearSelection();
    setTextCursor(caret);
    ensureCursorVisible();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void NBTextView::insertFromMimeData(const QMimeData* source) {
    if (!source) return;
    std::optional<UndoActionNaming> naming;
    if (!m_dropping) naming.emplace(m_delegate, QStringLiteral("Paste"));
    if (m_delegate && m_delegate->readSelectionFromPasteboard(*source)) return;
    // Pasted and dropped text arrives as plain text.
    if (source->hasText()) insertPlainText(source->text());
}
