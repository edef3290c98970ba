/*
 * Builds one QAction per command key from the menu table at construction, then gives each window
 * its own menu bar over those shared actions, so titles, checks and enabling change in every
 * window at once. Application commands run their handler behind their validator, while document
 * commands get a performer and validator later through setDocumentCommands(). Opening a menu runs
 * the menu updater, validates every action and disables submenus with nothing enabled. Hiding it
 * re-enables validated commands so their shortcuts still fire, to be checked when they do. The
 * Window menu and dynamic submenus are rebuilt each time they open.
 */
#include "NBMenuController.h"

#include <QAccessible>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <set>

#include "NBInterfaceLocalizer.h"
#include "NBWindowFocus.h"

namespace {

// An "&" in a title is a character of the title, not a mnemonic marker.
QString menuText(QString title) { return title.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The commands are shared by the menus of every window, while a screen reader knows each command
// as one item, which belongs to the menu it was first asked about: read from another window's
// menu it would be placed there, and once that window has closed it would be read as gone. The
// menu that opens takes its items back, so that they are read where they show.
void claimAccessibleItems(QMenu* menu) {
    // Without an active assistive client there is nothing to reclaim.
    if (!QAccessible::isActive()) return;
    for (QAction* action : menu->actions()) {
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action);
        if (!item) continue;
        const QAccessibleInterface* owner = item->parent();
        if (owner && owner->object() == menu) continue;
        // Deleting the cached interface makes the next query create a new one, which is placed
        // under the menu now asking.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }
}

void collectCommandItems(const std::vector<NBMenuController::Item>& items,
                         std::vector<const NBMenuController::Item*>& into) {
    for (const NBMenuController::Item& item : items) {
        // An item with a submenu contributes only its children, even if it also names a command.
        // Items with an empty command are left out.
        if (!item.submenu.empty())
            collectCommandItems(item.submenu, into);
        else if (!item.command.isEmpty())
            into.push_back(&item);
    }
}

}  // namespace

std::vector<const NBMenuController::Item*> NBMenuController::commandItems(
    const std::vector<Menu>& menus) {
    std::vector<const Item*> items;
    for (const Menu& menu : menus) collectCommandItems(menu.items, items);
    return items;
}

QStringList NBMenuController::tableFaults(const std::vector<Menu>& menus,
                                          const QStringList& documentCommands) {
    QStringList faults;
    std::map<QString, Target> targets;
    std::set<QString> taggedKeys;
    // Untagged duplicates are never reported because they share one action, while a tagged pair
    // such as "zoom:" with tag 2 twice gives "zoom:#2 stands twice".
    for (const Item* item : commandItems(menus)) {
        const QString& name = item->command;
        if (item->target == Target::Application && !item->perform)
            faults << name + QStringLiteral(" has no handler");
        if (item->target == Target::Document && !documentCommands.contains(name))
            faults << name + QStringLiteral(" is no command of the document");
        if (item->target != Target::Application && (item->perform || item->validate))
            faults << name + QStringLiteral(" has a handler its target never runs");
        // The first target seen for a name is kept. If "copy:" appears once as Document and once
        // as Application, the later item gives "copy: has two targets".
        if (auto [known, added] = targets.emplace(name, item->target);
            !added && known->second != item->target)
            faults << name + QStringLiteral(" has two targets");
        // An item named twice shares the action of its first; a tag stands once in a command.
        if (item->tag >= 0 && !taggedKeys.insert(key(name, item->tag)).second)
            faults << key(name, item->tag) + QStringLiteral(" stands twice");
    }
    return faults;
}

NBMenuController::NBMenuController(std::vector<Menu> menus, QObject* parent)
    : QObject(parent), m_menus(std::move(menus)) {
    // Handlers and validators must be collected before makeActions, which enables or disables each
    // action depending on whether a handler exists. emplace keeps the first handler of a repeated
    // name, and document command names are stored once each.
    for (const Item* item : commandItems(m_menus)) {
        if (item->target == Target::Document && !m_documentCommands.contains(item->command))
            m_documentCommands << item->command;
        if (item->target != Target::Application) continue;
        if (item->perform) m_handlers.emplace(item->command, item->perform);
        if (item->validate) m_validators.emplace(item->command, item->validate);
    }
    for (const Menu& menu : m_menus) makeActions(menu.items);
}

NBMenuController::~NBMenuController() = default;

// ("paste:", -1) gives "paste:", and ("zoom:", 2) gives "zoom:#2". Other methods recover the
// command with section('#', 0, 0), so a command name counts only up to its first '#'.
QString NBMenuController::key(const QString& command, int tag) {
    return tag < 0 ? command : command + QLatin1Char('#') + QString::number(tag);
}

void NBMenuController::makeActions(const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (!item.submenu.empty()) {
            makeActions(item.submenu);
            continue;
        }
        if (item.command.isEmpty()) continue;
        const QString actionKey = key(item.command, item.tag);
        // One action per command: an item named twice (the example in File and Help) shares it.
        if (m_actions.count(actionKey)) continue;
        // Actions are parented to the controller rather than to a window, so they outlive any
        // window's menu bar.
        auto* action = new QAction(menuText(item.title), this);
        action->setObjectName(actionKey);
        // The tag is kept on the action so that setDocumentCommands can pass it to the document
        // performer.
        action->setData(item.tag);
        action->setShortcut(item.shortcut);
        action->setCheckable(item.checkable);
        // NoRole keeps Qt from moving the item into a platform application menu because of its
        // text.
        action->setMenuRole(QAction::NoRole);
        auto handler = m_handlers.find(item.command);
        // Without a handler the action starts disabled. A None command stays that way, while a
        // document command stays disabled until setDocumentCommands enables it.
        if (handler == m_handlers.end() || !handler->second) {
            action->setEnabled(false);
        } else {
            Handler run = handler->second;
            const QString name = item.command;
            // The validator is checked again on trigger because outside an open menu validated
            // actions stay enabled, so a shortcut can fire while the validator says no.
            connect(action, &QAction::triggered, this, [this, run, name] {
                if (auto validator = m_validators.find(name);
                    validator != m_validators.end() && !validator->second())
                    return;
                run();
            });
        }
        // A translation, when one exists, replaces the table's title; otherwise the title stays as
        // written.
        if (auto translated = NBInterfaceLocalizer::localizedString(item.title))
            action->setText(menuText(*translated));
        m_actions[actionKey] = action;
    }
}

void NBMenuController::fillMenu(QMenu* menu, const std::vector<Item>& items) {
    for (const Item& item : items) {
        // The dynamic submenu is marked so that updateSubmenuStates skips it. It is emptied and
        // refilled by its named filler on every opening, and it stays empty while no filler is
        // registered.
        if (!item.dynamicMenu.isEmpty()) {
            QMenu* child = menu->addMenu(menuText(item.title));
            child->setObjectName(item.dynamicMenu + QStringLiteral("Menu"));
            child->setProperty("fillsAsItOpens", true);
            if (auto translated = NBInterfaceLocalizer::localizedString(item.title))
                child->setTitle(menuText(*translated));
            const QString name = item.dynamicMenu;
            connect(child, &QMenu::aboutToShow, this, [this, child, name] {
                child->clear();
                if (auto filler = m_menuFillers.find(name); filler != m_menuFillers.end())
                    filler->second(child);
            });
        } else if (!item.submenu.empty()) {
            QMenu* child = menu->addMenu(menuText(item.title));
            fillMenu(child, item.submenu);
            if (auto translated = NBInterfaceLocalizer::localizedString(item.title))
                child->setTitle(menuText(*translated));
        } else if (item.command.isEmpty()) {
            // An item with neither a command nor a submenu is a separator.
            menu->addSeparator();
        } else {
            // at() cannot miss for a command item, because the constructor made an action for
            // every key in the table.
            menu->addAction(m_actions.at(key(item.command, item.tag)));
        }
    }
}

QMenuBar* NBMenuController::installMenuBar(QMainWindow* window) {
    // Each call makes a new bar owned by the window, while the actions on it remain shared.
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenuBar"));
    // A menu opened with Alt takes the focus for the moment: its commands act on what had it.
    NBFollowFocusAroundMenuBars();
    // The titles are computed once for the whole bar so that mnemonic letters stay distinct across
    // menus.
    const QStringList titles = menuBarTitles();
    for (size_t index = 0; index < m_menus.size(); ++index) {
        const Menu& description = m_menus[index];
        QMenu* menu = bar->addMenu(description.title);
        menu->setObjectName(description.name);
        // Validation runs before submenu states because a submenu is judged by the enabled states
        // of its items, which validation has just set.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            validateMenuItems();
            updateSubmenuStates(menu);
        });
        connect(menu, &QMenu::aboutToHide, this, &NBMenuController::enableDocumentCommands);
        fillMenu(menu, description.items);
        // This is connected after fillMenu so that findChildren sees the submenus fillMenu
        // created, dynamic ones included.
        connect(menu, &QMenu::aboutToShow, menu, [menu] { claimAccessibleItems(menu); });
        for (QMenu* submenu : menu->findChildren<QMenu*>())
            connect(submenu, &QMenu::aboutToShow, submenu,
                    [submenu] { claimAccessibleItems(submenu); });
        // Alt and a letter open the menu (and never type the letter into the text).
        menu->setTitle(titles.at(static_cast<qsizetype>(index)));
        if (description.name == QLatin1String("windowMenu"))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { listWindows(menu); });
    }
    window->setMenuBar(bar);
    return bar;
}

QStringList NBMenuController::menuBarTitles() const {
    QStringList titles;
    QString taken;
    // taken is shared across titles: "File", "Edit", "Format" become "&File", "&Edit", "F&ormat".
    for (const Menu& description : m_menus) {
        QString title = description.title;
        if (auto translated = NBInterfaceLocalizer::localizedString(description.title))
            title = *translated;
        titles << titleWithMnemonic(title, &taken);
    }
    return titles;
}

QString NBMenuController::menuMnemonics() const {
    QString letters;
    for (const QString& title : menuBarTitles()) {
        // The bound skips a trailing '&', and only the first single '&' of a title counts: "Tools
        // && &More" gives 'm'.
        for (qsizetype i = 0; i + 1 < title.size(); ++i) {
            if (title.at(i) != QLatin1Char('&')) continue;
            // "&&" is an ampersand of the title.
            if (title.at(i + 1) == QLatin1Char('&')) {
                ++i;
                continue;
            }
            letters += title.at(i + 1).toLower();
            break;
        }
    }
    return letters;
}

void NBMenuController::addApplicationShortcuts(QWidget* window) {
    if (!window) return;
    // Adding the shared action to the window makes its shortcut work there, and items with the
    // same key add the same action.
    for (const Item* item : commandItems(m_menus))
        if (item->inEveryWindow)
            if (QAction* shared = action(item->command, item->tag)) window->addAction(shared);
}

QAction* NBMenuController::action(const QString& command, int tag) const {
    auto found = m_actions.find(key(command, tag));
    return found == m_actions.end() ? nullptr : found->second;
}

bool NBMenuController::perform(const QString& command) const {
    const auto handler = m_handlers.find(command);
    // The handler runs directly, without consulting the validator.
    if (handler == m_handlers.end() || !handler->second) return false;
    handler->second();
    return true;
}

bool NBMenuController::hasDeveloperMenu() const {
    for (const Menu& menu : m_menus)
        if (menu.name == QLatin1String("developerMenu")) return true;
    return false;
}

void NBMenuController::setDocumentCommands(DocumentPerformer perform, DocumentValidator validate) {
    m_validate = std::move(validate);
    for (auto& [actionKey, action] : m_actions) {
        const QString command = actionKey.section(QLatin1Char('#'), 0, 0);
        if (!m_documentCommands.contains(command)) continue;
        // The tag comes back from the data makeActions stored.
        const int tag = action->data().toInt();
        // A disabled action takes no shortcut: the document's commands stay enabled outside
        // an open menu, and each is validated when its shortcut fires.
        action->setEnabled(true);
        QAction* item = action;
        // m_validate is read when the action triggers, so it is whatever the latest
        // setDocumentCommands stored, while perform is captured by value.
        connect(action, &QAction::triggered, this, [this, perform, command, tag, item] {
            if (m_validate && !m_validate(command, item)) return;
            perform(command, tag);
        });
    }
}

void NBMenuController::updateSubmenuStates(QMenu* menu) {
    // Submenus are evaluated bottom-up, so a nested submenu that ends up disabled counts as
    // disabled for its parent.
    for (QAction* action : menu->actions()) {
        QMenu* submenu = action->menu();
        // A menu filled as it opens (Open Recent) has nothing to judge by before.
        if (!submenu || submenu->property("fillsAsItOpens").toBool()) continue;
        updateSubmenuStates(submenu);
        bool any = false;
        for (QAction* item : submenu->actions())
            any = any || (!item->isSeparator() && item->isEnabled());
        action->setEnabled(any);
        // The action is remembered so that enableDocumentCommands re-enables it on hide; QPointer
        // skips actions deleted in the meantime.
        if (!any) m_disabledSubmenus.push_back(action);
    }
}

void NBMenuController::enableDocumentCommands() {
    for (const QPointer<QAction>& submenu : m_disabledSubmenus)
        if (submenu) submenu->setEnabled(true);
    m_disabledSubmenus.clear();
    // A disabled action takes no shortcut: outside a menu the validated commands are enabled,
    // and each is validated when its shortcut fires.
    for (auto& [actionKey, action] : m_actions) {
        const QString command = actionKey.section(QLatin1Char('#'), 0, 0);
        // Commands with neither kind of validation keep the state makeActions gave them, so
        // handler-less ones stay disabled.
        if (m_documentCommands.contains(command) || m_validators.count(command))
            action->setEnabled(true);
    }
}

QString NBMenuController::titleWithMnemonic(const QString& title, QString* taken) {
    // The title is escaped first, and an '&' is not a letter, so it is never marked. "Format" with
    // taken "fe" gives "F&ormat", and taken becomes "feo". With no free letter the escaped title
    // is returned without a mnemonic, and a null taken marks the first letter.
    QString escaped = menuText(title);
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar letter = escaped.at(i).toLower();
        if (!letter.isLetter() || (taken && taken->contains(letter))) continue;
        if (taken) taken->append(letter);
        return escaped.insert(i, QLatin1Char('&'));
    }
    return escaped;
}

void NBMenuController::setDynamicMenuFiller(const QString& name, MenuFiller filler) {
    // The filler is looked up on each opening, so it may be set or replaced after menu bars exist.
    m_menuFillers[name] = std::move(filler);
}

void NBMenuController::listWindows(QMenu* menu) {
    // The entries of the last opening go; the menu's own items stay.
    for (QAction* action : menu->actions())
        if (action->property("listsWindow").toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    // Without a lister, the old entries are only removed.
    if (!m_windowLister) return;
    const std::vector<QWidget*> windows = m_windowLister();
    if (windows.empty()) return;
    QAction* line = menu->addSeparator();
    line->setProperty("listsWindow", true);
    for (QWidget* window : windows) {
        QString title = window->windowTitle();
        // "[*]" is Qt's placeholder for the modified mark; here it becomes "*" for a modified
        // window and is removed otherwise.
        title.replace(QStringLiteral("[*]"),
                      window->isWindowModified() ? QStringLiteral("*") : QString());
        QAction* entry = menu->addAction(menuText(title));
        entry->setProperty("listsWindow", true);
        entry->setCheckable(true);
        // The active window is shown checked.
        entry->setChecked(window->isActiveWindow());
        QPointer<QWidget> target(window);
        connect(entry, &QAction::triggered, this, [target] {
            // If the window closed since the menu opened, the entry does nothing.
            if (!target) return;
            // A minimized window is restored before it is raised and activated.
            if (target->isMinimized()) target->showNormal();
            target->show();
            target->raise();
            target->activateWindow();
        });
    }
}

void NBMenuController::validateMenuItems() {
    // The updater runs first so that titles follow the current state before enabling is judged.
    if (m_menuUpdater) m_menuUpdater();
    for (auto& [actionKey, action] : m_actions) {
        const QString command = actionKey.section(QLatin1Char('#'), 0, 0);
        // An application validator takes precedence over document validation, and a command with
        // neither keeps its current state.
        if (auto validator = m_validators.find(command); validator != m_validators.end())
            action->setEnabled(validator->second());
        else if (m_validate && m_documentCommands.contains(command))
            action->setEnabled(m_validate(command, action));
    }
}
