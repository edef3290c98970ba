/*
 * Runs the pop-up that edits one line-reference token. The controller builds a frameless editor
 * window once, with two exclusive type buttons, a label and a spin field. It then places the
 * window at the token and keeps both the attachment being edited and a revert copy of it. The
 * field's steps and committed values route back to the controller, which converts between shown
 * line numbers and stored offsets and reports each change to its delegate. A static pointer allows
 * only one shown editor across all controllers, so showing a new one saves the previous one first.
 */
#include "NBTokenEditorController.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return QString::fromStdU16String(NSLocalizedString(key)); }

constexpr int kPointerHeight = 8;

}  // namespace

NBTokenReferenceField::NBTokenReferenceField(QWidget* parent) : QSpinBox(parent) {
    setObjectName(QStringLiteral("referenceField"));
    // Keyboard tracking off makes valueChanged fire only when typing is committed, not on every
    // keystroke.
    setRange(-9999999, 9999999);
    setKeyboardTracking(false);
    setAccelerated(false);
}

// Without onStep the spin box steps plainly; with it set, the controller chooses the value.
void NBTokenReferenceField::stepBy(int steps) {
    if (onStep)
        onStep(steps);
    else
        QSpinBox::stepBy(steps);
}

NBTokenEditor::NBTokenEditor(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("tokenEditor"));
    setWindowTitle(localized(u"Token Editor"));
}

void NBTokenEditor::setPointer(int x, bool up) {
    // Skips rebuilding the mask when nothing changed.
    if (x == m_pointerX && up == m_pointerUp) return;
    m_pointerX = x;
    m_pointerUp = up;
    updateMask();
    update();
}

QPainterPath NBTokenEditor::shape() const {
    // The body leaves a kPointerHeight strip on the pointer's side. Half-pixel insets put the
    // 1-pixel outline on pixel centres.
    const QRectF body = m_pointerUp
                            ? QRectF(rect()).adjusted(0.5, kPointerHeight + 0.5, -0.5, -0.5)
                            : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -kPointerHeight - 0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, 6, 6);
    // A negative x, the initial -1, centres the pointer.
    const double middle = m_pointerX < 0 ? width() / 2.0 : m_pointerX;
    const double base = m_pointerUp ? body.top() : body.bottom();
    const double tip = m_pointerUp ? 0.5 : height() - 0.5;
    QPainterPath pointer;
    // The pointer is a triangle 2 × kPointerHeight wide at its base on the body's edge, with its
    // tip at the window's edge.
    pointer.moveTo(middle - kPointerHeight, base);
    pointer.lineTo(middle, tip);
    pointer.lineTo(middle + kPointerHeight, base);
    pointer.closeSubpath();
    return shape.united(pointer);
}

void NBTokenEditor::updateMask() {
    // Grown by a pixel so that the antialiased stroke stays inside.
    QPainterPathStroker grow;
    // A width of 2 adds 1 pixel on each side of the outline.
    grow.setWidth(2);
    setMask(QRegion(shape().united(grow.createStroke(shape())).toFillPolygon().toPolygon()));
}

void NBTokenEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

bool NBTokenEditor::event(QEvent* event) {
    // Deactivation of an editor that is not visible is ignored.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && onResignKey) onResignKey();
    return QWidget::event(event);
}

void NBTokenEditor::keyPressEvent(QKeyEvent* event) {
    // Return and Enter end editing the same way as Escape, through onEscape, which the controller
    // sets to save.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter) &&
        onEscape) {
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NBTokenEditor::paintEvent(QPaintEvent*) {
    // A pointed pop-up, the pointer at the token.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = this->shape();
    painter.fillPath(shape, palette().window());
    painter.setPen(QPen(palette().mid().color(), 1));
    painter.drawPath(shape);
}

NBTokenEditorController::NBTokenEditorController(QObject* parent) : QObject(parent) {}

NBTokenEditorController::~NBTokenEditorController() {
    // The editor is made without a parent and may later be reparented to a view's window. The
    // QPointer is null if that window has already deleted it.
    if (m_editor) delete m_editor.data();
}

void NBTokenEditorController::makeEditor() {
    if (m_editor) return;
    m_editor = new NBTokenEditor();
    auto* layout = new QHBoxLayout(m_editor);
    // The top margin leaves room for the pointer in its upward position.
    layout->setContentsMargins(9, kPointerHeight + 7, 9, 7);
    layout->setSpacing(0);
    m_lineButton = new QToolButton(m_editor);
    m_lineButton->setText(localized(u"Reference Type Line"));
    m_lineButton->setObjectName(QStringLiteral("referenceTypeLine"));
    m_offsetButton = new QToolButton(m_editor);
    m_offsetButton->setText(localized(u"Reference Type Offset"));
    m_offsetButton->setObjectName(QStringLiteral("referenceTypeOffset"));
    m_typeGroup = new QButtonGroup(m_editor);
    for (QToolButton* button : {m_lineButton, m_offsetButton}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    // The button ids are the token type constants, so idClicked passes the type straight to
    // setTextAttachmentType.
    m_typeGroup->addButton(m_lineButton, NKLineReferenceTokenTypeByLine);
    m_typeGroup->addButton(m_offsetButton, NKLineReferenceTokenTypeByOffset);
    m_typeGroup->setExclusive(true);
    layout->addSpacing(6);
    m_offsetLabel = new QLabel(m_editor);
    m_offsetLabel->setObjectName(QStringLiteral("offsetLabel"));
    layout->addWidget(m_offsetLabel);
    layout->addSpacing(4);
    m_field = new NBTokenReferenceField(m_editor);
    m_field->setMinimumWidth(70);
    layout->addWidget(m_field);
    m_field->onStep = [this](int steps) { stepperAction(steps); };
    connect(m_typeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { setTextAttachmentType(id); });
    // m_refreshing drops the signals caused by the controller's own setValue calls, so only
    // committed typing reaches setReferenceIndex.
    connect(m_field, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_refreshing) setReferenceIndex(value);
    });
    m_editor->onEscape = [this] { save(); };
    m_editor->onResignKey = [this] { save(); };
    m_editor->adjustSize();
}

namespace {

// The editor shown now, of whichever document: one token is edited at a time.
QPointer<NBTokenEditorController>& shownEditor() {
    static QPointer<NBTokenEditorController> shown;
    return shown;
}

}  // namespace

void NBTokenEditorController::displayEditorForToken(const NBTextAttachment& attachment,
                                                    int position, uint64_t onLine,
                                                    const QPoint& globalPoint, QWidget* view,
                                                    int tokenHeight) {
    // Another document's editor keeps what it shows and goes, as it would had it lost the keys.
    if (shownEditor() && shownEditor() != this) shownEditor()->save();
    // A QPointer clears itself when its controller is destroyed, so a destroyed controller is
    // never asked to save.
    shownEditor() = this;
    makeEditor();
    // setParent resets the window flags, so the current flags are passed back to keep the editor a
    // frameless tool window.
    if (view && m_editor->parentWidget() != view->window()) {
        m_editor->setParent(view->window(), m_editor->windowFlags());
    }
    m_attachment = attachment;
    // The revert copy is what cancel restores.
    m_revertState = attachment;
    m_position = position;
    m_tokenLineIndex = onLine;
    refreshShownIndex();
    relabel();
    m_editor->adjustSize();
    QScreen* screen = view ? view->screen() : nullptr;
    // The screen under the point wins over the view's screen. With neither, the area is invalid
    // and no clamping happens.
    if (QScreen* at = QGuiApplication::screenAt(globalPoint)) screen = at;
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize size = m_editor->size();
    // Example: a 300-wide editor for a point at x 1850 on a screen spanning 0..1919 starts at
    // 1700. It is clamped to 1620, and the pointer sits 230 in, within 14..286.
    QPoint origin = globalPoint - QPoint(size.width() / 2, 0);
    bool pointerUp = true;
    if (area.isValid()) {
        origin.setX(std::clamp(origin.x(), area.left(),
                               std::max(area.left(), area.right() + 1 - size.width())));
        // When the editor would run past the bottom it opens above the token instead. Its bottom
        // edge then sits tokenHeight above the point, and the pointer turns down.
        if (origin.y() + size.height() > area.bottom() + 1) {
            origin.setY(globalPoint.y() - tokenHeight - size.height());
            pointerUp = false;
        }
        origin.setY(std::clamp(origin.y(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    // The pointer keeps to the straight part of the edge, as near the token as that allows.
    const int inset = 6 + kPointerHeight;
    m_editor->setPointer(
        std::clamp(globalPoint.x() - origin.x(), inset, std::max(inset, size.width() - inset)),
        pointerUp);
    m_editor->move(origin);
    if (!m_editor->isVisible()) {
        m_editor->show();
        m_editor->raise();
        m_editor->activateWindow();
    }
    // The field takes the focus with its number selected, so typing replaces it.
    m_field->setFocus();
    m_field->selectAll();
}

void NBTokenEditorController::hideTokenEditor() {
    if (!m_editor || !m_editor->isVisible()) return;
    QWidget* parent = m_editor->parentWidget();
    m_editor->hide();
    // Gives the keys back to the window the editor belongs to. A position of -1 marks that no
    // token is being edited.
    if (parent) parent->activateWindow();
    m_position = -1;
}

bool NBTokenEditorController::editorIsVisible() const { return m_editor && m_editor->isVisible(); }

void NBTokenEditorController::save() {
    if (!editorIsVisible()) return;
    // A shown value of 0 is no valid reference, so saving it reverts instead.
    if (m_referenceIndex == 0) {
        cancel();
        return;
    }
    if (m_delegate) m_delegate->tokenEditorDidFinishEditingToken(*this);
}

void NBTokenEditorController::cancel() {
    if (!editorIsVisible()) return;
    const NBTextAttachment current = m_attachment;
    m_attachment = m_revertState;
    // Reports through the type callback whenever the type or the index differ, passing only the
    // two types.
    if (m_delegate && (current.type != m_attachment.type ||
                       current.referenceIndex != m_attachment.referenceIndex))
        m_delegate->tokenEditorDidModifyType(*this, current.type, m_attachment.type);
    if (m_delegate) m_delegate->tokenEditorDidFinishEditingToken(*this);
}

void NBTokenEditorController::refreshShownIndex() {
    if (m_attachment.type == NKLineReferenceTokenTypeByOffset)
        m_referenceIndex = m_attachment.referenceIndex;
    else if (m_attachment.type == NKLineReferenceTokenTypeByLine)
        m_referenceIndex = absoluteLineIndexForOffset(m_attachment.referenceIndex) + 1;
    if (!m_field) return;
    m_refreshing = true;
    // Line numbers start at 1, while offsets may be negative for lines above the token.
    m_field->setMinimum(m_attachment.type == NKLineReferenceTokenTypeByLine ? 1 : -9999999);
    m_field->setValue(static_cast<int>(m_referenceIndex));
    m_refreshing = false;
}

void NBTokenEditorController::relabel() {
    if (!m_offsetLabel) return;
    m_refreshing = true;
    // Checks the button whose id equals the type. An unknown type leaves the buttons as they are.
    if (QAbstractButton* button = m_typeGroup->button(m_attachment.type)) button->setChecked(true);
    m_refreshing = false;
    if (m_attachment.type == NKLineReferenceTokenTypeByLine)
        m_offsetLabel->setText(localized(u"Line") + QStringLiteral(":"));
    else if (m_attachment.type == NKLineReferenceTokenTypeByOffset)
        m_offsetLabel->setText(localized(u"Offset") + QStringLiteral(":"));
    else
        m_offsetLabel->clear();
}

void NBTokenEditorController::setTextAttachmentType(int32_t type) {
    if (type == m_attachment.type) return;
    const int32_t old = m_attachment.type;
    m_attachment.type = type;
    relabel();
    refreshShownIndex();
    if (m_delegate) m_delegate->tokenEditorDidModifyType(*this, old, type);
}

void NBTokenEditorController::setReferenceIndex(int64_t value) {
    // The shown value is kept even when it is rejected below, so a later save sees 0 and reverts.
    m_referenceIndex = value;
    // Line numbers start at 1 and an offset of 0 would be the token's own line.
    if (value == 0) return;
    const int64_t old = m_attachment.referenceIndex;
    if (m_attachment.type == NKLineReferenceTokenTypeByOffset) {
        m_attachment.referenceIndex = value;
    } else if (m_attachment.type == NKLineReferenceTokenTypeByLine) {
        // A line before 1, or the token's own line, changes nothing. Any other line becomes an
        // offset: value 7 with the token on line index 9 gives 6 - 9 = -3.
        if (value < 1 || value - 1 == static_cast<int64_t>(m_tokenLineIndex)) return;
        m_attachment.referenceIndex = offsetForAbsoluteLineIndex(value - 1);
    } else {
        return;
    }
    // The delegate hears only of a real change of the stored offset.
    if (old != m_attachment.referenceIndex && m_delegate)
        m_delegate->tokenEditorDidModifyReferenceIndex(*this, old, m_attachment.referenceIndex);
}

void NBTokenEditorController::stepperAction(int steps) {
    int64_t value = m_referenceIndex + steps;
    if (m_attachment.type == NKLineReferenceTokenTypeByOffset) {
        // Offset 0 is skipped: from a stored offset of -1, stepping up lands on 1, and from 1,
        // stepping down lands on -1.
        if (value == 0) value = m_attachment.referenceIndex < 0 ? 1 : -1;
    } else if (m_attachment.type == NKLineReferenceTokenTypeByLine) {
        const int64_t own = static_cast<int64_t>(m_tokenLineIndex) + 1;
        if (value < 1) value = 1;
        if (value == own) {
            const bool above = m_attachment.referenceIndex < 0;
            value = above ? own + 1 : own - 1;
            if (value < 1) value = own + 1;
        }
    }
    // The field is updated without echoing through valueChanged, and the value is then applied
    // once directly.
    m_refreshing = true;
    if (m_field) m_field->setValue(static_cast<int>(value));
    m_refreshing = false;
    setReferenceIndex(value);
}
