/*
 * Draws and runs a link button. Clicks go to openURLInBrowser, which parses the address strictly
 * and refuses anything that is not http or https with a host. The rest goes to a process-wide
 * opener or, while none is set, to the desktop services.
 */
#include "NBHyperlinkButton.h"

#include <QDesktopServices>
#include <QPainter>
#include <QStyleOptionButton>
#include <QUrl>

#include "Diagnostics.h"

namespace {

// One opener serves every button in the process; it is empty until set.
NBHyperlinkButton::Opener& opener() {
    static NBHyperlinkButton::Opener s_opener;
    return s_opener;
}

}  // namespace

NBHyperlinkButton::NBHyperlinkButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by tabbing only, so a mouse click does not take it.
    setFocusPolicy(Qt::TabFocus);
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    connect(this, &QPushButton::clicked, this, [this] { openURLInBrowser(); });
}

void NBHyperlinkButton::setOpener(Opener replacement) { opener() = std::move(replacement); }

bool NBHyperlinkButton::openURLInBrowser() {
    // Strict mode makes a malformed address invalid instead of correcting it.
    const QUrl url(m_urlString, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        Diagnostics::error("Refusing to open a link that is not a web address: " +
                           m_urlString.toStdString());
        return false;
    }
    // A set opener decides the answer, and the desktop is not asked.
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

void NBHyperlinkButton::paintEvent(QPaintEvent*) {
    // No bezel, in any state: only the blue, underlined title.
    QPainter painter(this);
    painter.setFont(font());
    // A disabled link takes the palette's disabled text colour instead of blue.
    painter.setPen(isEnabled() ? QColor(Qt::blue)
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
