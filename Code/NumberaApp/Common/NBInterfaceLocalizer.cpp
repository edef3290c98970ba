/*
 * Translates the visible texts of a widget tree in place through a lookup function. localizeWidget
 * handles each widget's own texts in localizeOwnTexts, then descends into its direct child widgets
 * that are not windows. Menus and menu bars go instead through localizeMenu and localizeAction,
 * which follow each action's submenu. Every text passes through localize. The default lookup,
 * localizedString, converts the text to UTF-16, asks NBLocalizationHelper and converts the answer
 * back.
 */
#include "NBInterfaceLocalizer.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "NBAppResources.h"
#include "NBLocalizationHelper.h"

namespace NBInterfaceLocalizer {

namespace {

// Dynamic property written by setImageOnly and read by isImageOnly; a button that lacks it reads
// as false.
constexpr const char* kImageOnlyProperty = "NBImageOnly";

// Writes only when the text is non-empty and the lookup answers, so an untranslated text is never
// rewritten.
template <typename Getter, typename Setter>
void localize(const Lookup& lookup, Getter get, Setter set) {
    const QString text = get();
    if (text.isEmpty()) return;
    if (auto translated = lookup(text)) set(*translated);
}

// Image-only when marked so, or when it is a tool button in icon-only style that really has an
// icon; an icon-only tool button without an icon still has its text translated.
bool isImageOnly(const QAbstractButton* button) {
    if (button->property(kImageOnlyProperty).toBool()) return true;
    if (auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull();
    return false;
}

// Separators carry no text. The icon text and tool tip are looked up only when they differ from
// the text. An equal icon text makes the getter answer empty, which localize skips, so the already
// translated text is not fed to the lookup a second time.
void localizeAction(QAction* action, const Lookup& lookup) {
    if (action->isSeparator()) return;
    localize(
        lookup, [&] { return action->text(); }, [&](const QString& t) { action->setText(t); });
    localize(
        lookup,
        [&] { return action->iconText() != action->text() ? action->iconText() : QString(); },
        [&](const QString& t) { action->setIconText(t); });
    if (action->toolTip() != action->text())
        localize(
            lookup, [&] { return action->toolTip(); },
            [&](const QString& t) { action->setToolTip(t); });
    // Nested menus are covered to any depth through the same lookup.
    if (QMenu* submenu = action->menu()) localizeMenu(submenu, lookup);
}

// Every widget's tool tip is looked up, and a window's title too; then at most one type branch
// applies, the first that matches in this order.
void localizeOwnTexts(QWidget* widget, const Lookup& lookup) {
    localize(
        lookup, [&] { return widget->toolTip(); },
        [&](const QString& t) { widget->setToolTip(t); });
    if (widget->isWindow())
        localize(
            lookup, [&] { return widget->windowTitle(); },
            [&](const QString& t) { widget->setWindowTitle(t); });

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!isImageOnly(button))
            localize(
                lookup, [&] { return button->text(); },
                [&](const QString& t) { button->setText(t); });
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Rich text is a page of its own, translated as a whole file, not word by word.
        if (label->textFormat() != Qt::RichText)
            localize(
                lookup, [&] { return label->text(); },
                [&](const QString& t) { label->setText(t); });
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        localize(
            lookup, [&] { return line->placeholderText(); },
            [&](const QString& t) { line->setPlaceholderText(t); });
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        localize(
            lookup, [&] { return text->placeholderText(); },
            [&](const QString& t) { text->setPlaceholderText(t); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        localize(
            lookup, [&] { return plain->placeholderText(); },
            [&](const QString& t) { plain->setPlaceholderText(t); });
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        localize(
            lookup, [&] { return box->title(); }, [&](const QString& t) { box->setTitle(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // An empty tab tool tip is skipped by localize.
        for (int i = 0; i < tabs->count(); ++i) {
            localize(
                lookup, [&] { return tabs->tabText(i); },
                [&](const QString& t) { tabs->setTabText(i, t); });
            localize(
                lookup, [&] { return tabs->tabToolTip(i); },
                [&](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            localize(
                lookup, [&] { return combo->itemText(i); },
                [&](const QString& t) { combo->setItemText(i, t); });
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        // Only header items that exist are translated; cell texts stay as they are.
        for (int i = 0; i < table->columnCount(); ++i)
            if (QTableWidgetItem* header = table->horizontalHeaderItem(i))
                localize(
                    lookup, [&] { return header->text(); },
                    [&](const QString& t) { header->setText(t); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        if (QTreeWidgetItem* header = tree->headerItem())
            for (int i = 0; i < header->columnCount(); ++i)
                localize(
                    lookup, [&] { return header->text(i); },
                    [&](const QString& t) { header->setText(i, t); });
    } else if (auto* menuBar = qobject_cast<QMenuBar*>(widget)) {
        // Menu bars and menus return here because their texts live in their actions, not in child
        // widgets.
        for (QAction* action : menuBar->actions()) localizeAction(action, lookup);
        return;
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        localizeMenu(menu, lookup);
        return;
    } else if (auto* toolbar = qobject_cast<QToolBar*>(widget)) {
        for (QAction* action : toolbar->actions()) localizeAction(action, lookup);
    }
}

}  // namespace

// Answers nullopt when the helper has no translation, which localize takes as "keep the text".
std::optional<QString> localizedString(const QString& text) {
    auto translated = NBLocalizationHelper::localizedInterfaceString(NBAppResources::toU16(text));
    if (!translated) return std::nullopt;
    return NBAppResources::toQString(*translated);
}

// Must be set before localizeWidget runs for the mark to have any effect.
void setImageOnly(QWidget* button, bool imageOnly) {
    button->setProperty(kImageOnlyProperty, imageOnly);
}

void localizeMenu(QMenu* menu, const Lookup& lookup) {
    localize(
        lookup, [&] { return menu->title(); }, [&](const QString& t) { menu->setTitle(t); });
    for (QAction* action : menu->actions()) localizeAction(action, lookup);
}

// A null widget is ignored. Menus and menu bars end the descent, and child windows are skipped.
void localizeWidget(QWidget* widget, const Lookup& lookup) {
    if (!widget) return;
    localizeOwnTexts(widget, lookup);
    if (qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget)) return;
    // Direct children only at each level, so every widget is visited once.
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child);
            childWidget && !childWidget->isWindow())
            localizeWidget(childWidget, lookup);
}

}  // namespace NBInterfaceLocalizer
