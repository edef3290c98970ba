/*
 * Builds the font selector from a read-only, unfocusable line showing displayText of the selected
 * font, and a button that opens a single QFontDialog. The dialog is created on first use and
 * reused afterwards. Its fontSelected signal goes to changeFont, which turns a pixel size into
 * points at the screen's logical DPI. setSelectedFont then stores the font, shows it and reports
 * it to the delegate.
 */
#include "NBFontSelectorView.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "NBAppResources.h"
#include "NSLocalizedString.h"

NBFontSelectorView::NBFontSelectorView(QWidget* parent)
    : QWidget(parent), m_textField(new QLineEdit(this)), m_button(new QPushButton(this)) {
    setObjectName(QStringLiteral("fontSelector"));
    m_textField->setObjectName(QStringLiteral("fontSelectorText"));
    m_textField->setReadOnly(true);
    m_textField->setFocusPolicy(Qt::NoFocus);
    QFont small = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    small.setPointSize(12);
    m_textField->setFont(small);
    m_button->setObjectName(QStringLiteral("fontSelectorButton"));
    m_button->setText(NBAppResources::toQString(NSLocalizedString(u"Select...")));
    connect(m_button, &QPushButton::clicked, this, &NBFontSelectorView::showFontPanel);
    QFont initial = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    initial.setPointSize(14);
    m_selectedFont = initial;
    m_textField->setText(displayText(m_selectedFont));
    // The layout is installed on this widget itself and is built only here, once.
    layoutSubviews();
}

// m_fontPanel is a QPointer, so a dialog already destroyed along with its parent window leaves it
// null here.
NBFontSelectorView::~NBFontSelectorView() { delete m_fontPanel; }

void NBFontSelectorView::layoutSubviews() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_textField, 1);
    layout->addWidget(m_button);
}

QString NBFontSelectorView::displayText(const QFont& font) {
    return QStringLiteral("%1 - %2 pt").arg(font.family()).arg(font.pointSizeF(), 0, 'f', 1);
}

QFont NBFontSelectorView::pointSizedFont(const QFont& font, double dotsPerInch) {
    // A font already sized in points is returned unchanged, and so is one that has no pixel size
    // either.
    if (font.pointSizeF() > 0 || font.pixelSize() <= 0) return font;
    QFont points = font;
    // A DPI of zero or less falls back to 96. For example, 20 px at 96 dpi gives 20 × 72 / 96 =
    // 15.0 pt, and at 144 dpi it gives 10.0 pt.
    const double dpi = dotsPerInch > 0 ? dotsPerInch : 96.0;
    // Tenths of a point are all the text shows and stores.
    points.setPointSizeF(std::round(font.pixelSize() * 72.0 / dpi * 10.0) / 10.0);
    return points;
}

void NBFontSelectorView::setSelectedFont(const QFont& font) {
    // The point size is compared as well as the fonts. Nothing happens only when both match.
    if (font == m_selectedFont && font.pointSizeF() == m_selectedFont.pointSizeF()) return;
    m_selectedFont = font;
    m_textField->setText(displayText(m_selectedFont));
    if (m_delegate) m_delegate->fontDidChange(*this, m_selectedFont);
}

void NBFontSelectorView::changeFont(const QFont& font) {
    const QScreen* display = screen();
    // A widget with no screen converts at 96 dpi.
    setSelectedFont(pointSizedFont(font, display ? display->logicalDotsPerInchY() : 96.0));
}

void NBFontSelectorView::showFontPanel() {
    if (!m_fontPanel) {
        // The dialog is parented to this widget's top-level window. It and its connection are made
        // only once and kept for later showings.
        m_fontPanel = new QFontDialog(window());
        m_fontPanel->setObjectName(QStringLiteral("fontPanel"));
        m_fontPanel->setWindowModality(Qt::NonModal);
        connect(m_fontPanel, &QFontDialog::fontSelected, this, &NBFontSelectorView::changeFont);
    }
    // Each showing starts from the current selection, not from the dialog's last choice.
    m_fontPanel->setCurrentFont(m_selectedFont);
    m_fontPanel->show();
    m_fontPanel->raise();
    m_fontPanel->activateWindow();
}
