/*
 * Implements the token fixture's helpers: opening a document built from lines, sending keys and
 * characters to a window's text view, and reading the text a token draws. openedWindow writes the
 * file, launches the app and returns the first document window, shown, active and focused. Each
 * key helper sends its events straight to the text view and then processes pending events, so an
 * edit has landed before the next call. tokenText turns a line and column into a position and asks
 * the layout's token handler for the cell drawn there.
 */
#include "TokenTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTokenCell.h"

NBDocumentWindow* TokenTest::newWindow() { return firstDocumentWindow(); }

NBDocumentWindow* TokenTest::openedWindow(const QStringList& lines, const QString& name) {
    const QString path = root() + "/" + name;
    writeDocumentFile(path, lines);
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch({path});
    // No document came up from the launch, so the caller gets null.
    if (app.documents().documents().empty()) return nullptr;
    NBDocumentWindow* window = app.documents().documents().front();
    window->resize(700, 420);
    window->show();
    QApplication::setActiveWindow(window);
    window->textView()->setFocus();
    pumpEventsFor(20);
    return window;
}

void TokenTest::type(NBDocumentWindow* window, const QString& text) {
    QTest::keyClicks(window->textView(), text);
    QCoreApplication::processEvents();
}

void TokenTest::typeCharacters(NBDocumentWindow* window, const QString& text) {
    for (QChar c : text) {
        // Key_unknown carrying the character as its text lets the view insert characters no key
        // code stands for; press and release go synchronously, one pair per character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(window->textView(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(window->textView(), &release);
    }
    QCoreApplication::processEvents();
}

void TokenTest::key(NBDocumentWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window->textView(), key, modifiers);
    QCoreApplication::processEvents();
}

int tokenPosition(NBDocumentWindow* window, int line, int column) {
    return window->textView()->document()->findBlockByNumber(line).position() + column;
}

QString tokenText(NBDocumentWindow* window, int line, int column) {
    const int position = tokenPosition(window, line, column);
    NBTextViewController& controller = window->document().textViewController();
    // A position without an attachment answers a marker string instead of failing, so a test sees
    // it in its comparison.
    if (!controller.textAttachmentAt(position)) return QStringLiteral("<no token>");
    // The cell as the text draws it.
    auto* handler =
        window->textView()->document()->documentLayout()->handlerForObject(NBTokenObjectType);
    // The cast is null when the handler registered for token objects is of another type.
    auto* tokens = dynamic_cast<NBTokenObjectHandler*>(handler);
    if (!tokens) return QStringLiteral("<no handler>");
    return tokens->configuredCell(position).stringValue();
}
