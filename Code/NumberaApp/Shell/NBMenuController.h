// The application's menus, built from the command table: each item with its command's name,
// title, shortcut, what it does and when it may. Each window gets its own menu bar over one
// shared set of actions, one per command, named by the command ("newDocument:",
// "makeFontBigger:"...). Commands whose feature is not built yet are present and disabled.
#ifndef NUMBERA_APP_NB_MENU_CONTROLLER_H
#define NUMBERA_APP_NB_MENU_CONTROLLER_H

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "NBControllerLife.h"

class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

class NBMenuController : public QObject, public NBControllerLife {
    Q_OBJECT

  public:
    // What an application command does, and whether it may now (validated each time a menu
    // opens, and when its shortcut fires).
    using Handler = std::function<void()>;
    using Validator = std::function<bool()>;
    // Who performs and validates a command.
    enum class Target {
        // Present and disabled: its feature is not built.
        None,
        // The item's own handler, enabled while its validator (none: always) allows.
        Application,
        // The document the commands act on, with the item's tag: it performs the command and
        // sets the item's title, state and enabling each time a menu opens.
        Document,
    };
    // One entry of the command table: a menu item with everything its command is.
    struct Item {
        QString title;
        QString command;  // the name the actions, toolbars and callers know; empty: a separator
        int tag = -1;
        QKeySequence shortcut;
        std::vector<Item> submenu;
        bool checkable = false;
        // A submenu filled anew each time it opens by the filler of this name (Open Recent).
        QString dynamicMenu;
        Target target = Target::None;
        Handler perform;
        Validator validate;
        // Its shortcut works in windows without a menu bar too (Quit, New, Open).
        bool inEveryWindow = false;
    };
    struct Menu {
        QString title;
        QString name;  // object name of the menu: "fileMenu"...
        std::vector<Item> items;
    };

    // The menus in their order, each item with its command.
    explicit NBMenuController(std::vector<Menu> menus, QObject* parent = nullptr);
    ~NBMenuController() override;

    const std::vector<Menu>& menus() const { return m_menus; }
    // The command items of the menus, submenus included, in order (separators and dynamic
    // submenus left out).
    static std::vector<const Item*> commandItems(const std::vector<Menu>& menus);
    // What is wrong with a command table, one line each: an application command without a
    // handler, a document command the document does not know (`documentCommands`), one name
    // with two targets, a tag given twice. Empty for a sound table.
    static QStringList tableFaults(const std::vector<Menu>& menus,
                                   const QStringList& documentCommands);

    // A menu bar for the window, over the shared actions, localised.
    QMenuBar* installMenuBar(QMainWindow* window);
    // A window without a menu bar answers the shortcuts of the commands that act on no
    // document: Quit, New, Open.
    void addApplicationShortcuts(QWidget* window);
    // The action of a command (for a tagged command, of that tag); null when there is none.
    QAction* action(const QString& command, int tag = -1) const;
    bool hasDeveloperMenu() const;
    // Runs the handler of an application command; false when it has none.
    bool perform(const QString& command) const;

    // How the document commands are performed and validated (title, state, enabled). Their
    // items are disabled until validated.
    using DocumentPerformer = std::function<void(const QString& command, int tag)>;
    using DocumentValidator = std::function<bool(const QString& command, QAction* item)>;
    void setDocumentCommands(DocumentPerformer perform, DocumentValidator validate);
    // Brings the document commands' items up to date, as opening their menu does.
    void validateMenuItems();
    // Once no menu shows, the shortcuts of the document's commands work again.
    void enableDocumentCommands();
    // Fills the dynamic submenu of that name each time it opens.
    using MenuFiller = std::function<void(QMenu* menu)>;
    void setDynamicMenuFiller(const QString& name, MenuFiller filler);
    // The windows the Window menu lists below its own items, in order, and the one checked.
    using WindowLister = std::function<std::vector<QWidget*>()>;
    void setWindowLister(WindowLister lister) { m_windowLister = std::move(lister); }
    // Run each time a menu opens, before it shows (titles that follow the state: "Undo …").
    void setMenuUpdater(std::function<void()> updater) { m_menuUpdater = std::move(updater); }
    // The title with a mnemonic: "&" before its first letter that no title before it in
    // `taken` marks yet; the marked letter is added to `taken`.
    static QString titleWithMnemonic(const QString& title, QString* taken);
    // The menu bar's titles as shown, localised and each with its mnemonic, in order.
    QStringList menuBarTitles() const;
    // The letters Alt opens the menus with, lower case, in the order of menuBarTitles().
    QString menuMnemonics() const;

    void beginLife() override { localizeMainMenuItems(); }
    void endLife() override {}
    // The menus are localised as they are built.
    void localizeMainMenuItems() {}

  private:
    void makeActions(const std::vector<Item>& items);
    // A submenu whose items are all disabled shows disabled itself while its menu is open.
    void updateSubmenuStates(QMenu* menu);
    void fillMenu(QMenu* menu, const std::vector<Item>& items);
    void listWindows(QMenu* menu);
    static QString key(const QString& command, int tag);

    // By command name, from the table.
    std::map<QString, Handler> m_handlers;
    std::map<QString, Validator> m_validators;
    QStringList m_documentCommands;
    std::vector<Menu> m_menus;
    std::map<QString, QAction*> m_actions;
    DocumentValidator m_validate;
    std::map<QString, MenuFiller> m_menuFillers;
    WindowLister m_windowLister;
    std::function<void()> m_menuUpdater;
    std::vector<QPointer<QAction>> m_disabledSubmenus;
};

#endif
