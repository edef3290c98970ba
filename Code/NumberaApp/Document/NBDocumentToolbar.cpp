/*
 * Builds the document window's toolbar. Each item is an action whose object name is its command,
 * and that name is how item() finds it and how validation asks the document whether to enable it.
 * Triggering an item sends its command to the application or to the document, then queues a
 * validation. Changes to the key lines or the text also queue one, and a flag merges them into a
 * single queued call that is skipped while the toolbar is hidden. Showing the toolbar validates it
 * at once, which covers the changes made while it was hidden.
 */
#include "NBDocumentToolbar.h"

#include <QAction>
#include <QTextDocument>

#include "NBAppResources.h"
#include "NBApplicationCommands.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

}  // namespace

NBDocumentToolbar::NBDocumentToolbar(NBDocumentWindow& window)
    : QToolBar(&window), m_window(window) {
    setObjectName(QStringLiteral("documentToolbar"));
    setWindowTitle(localized(u"Toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The window's toggleToolbarShown changes the visibility and stores it in the defaults, so the
    // toolbar's own toggle action stays out of menus.
    toggleViewAction()->setVisible(false);
    addItem(QStringLiteral("showBigAnswer:"), u"Big Answer");
    addItem(QStringLiteral("showAnswerPalette:"), u"Answer Palette");
    addItem(QStringLiteral("insertNewToken:"), u"Reference Line Above");
    addSeparator();
    addItem(QStringLiteral("showNumerals:"), u"Numbers");
    addItem(QStringLiteral("toggleReferenceWindow:"), u"Quick Reference");
    // The items follow the key line and the text while they show.
    connect(&window.document(), &NBDocumentController::keyLineNumbersChanged, this,
            [this] { validateLater(); });
    connect(window.textView()->document(), &QTextDocument::contentsChanged, this,
            [this] { validateLater(); });
    connect(this, &QToolBar::visibilityChanged, this, [this](bool shown) {
        if (shown) validateToolbarItems();
    });
}

void NBDocumentToolbar::addItem(const QString& command, const char16_t* label) {
    QAction* item = addAction(localized(label));
    // item() and validateToolbarItems find the item by this name.
    item->setObjectName(command);
    item->setToolTip(localized(label));
    connect(item, &QAction::triggered, this, [this, command] {
        // The Numbers window and the quick reference are application commands, and the quick
        // reference's command goes by "toggleReferenceSheet:". Every other item goes to the
        // document.
        if (command == QLatin1String("showNumerals:")) {
            NBApplicationCommands::perform(command);
        } else if (command == QLatin1String("toggleReferenceWindow:")) {
            NBApplicationCommands::perform(QStringLiteral("toggleReferenceSheet:"));
        } else {
            m_window.document().performCommand(command, -1, true);
        }
        // The command may have changed what the items allow.
        validateLater();
    });
}

QAction* NBDocumentToolbar::item(const QString& command) const {
    for (QAction* action : actions())
        if (action->objectName() == command) return action;
    return nullptr;
}

void NBDocumentToolbar::validateToolbarItems() {
    for (QAction* action : actions())
        if (!action->isSeparator())
            action->setEnabled(m_window.document().validateToolbarItem(action->objectName()));
}

void NBDocumentToolbar::validateLater() {
    // Several changes in one turn queue a single validation. A hidden toolbar skips it and is
    // validated when visibilityChanged reports it shown.
    if (m_validationQueued || isHidden()) return;
    m_validationQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared first, so a change made during validation queues another.
            m_validationQueued = false;
            validateToolbarItems();
        },
        Qt::QueuedConnection);
}
