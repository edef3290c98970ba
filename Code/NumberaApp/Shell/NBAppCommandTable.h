// The command table: every menu, and in it every command with its title, shortcut, what it
// does and when it may. The menu bar, the shortcuts, the dispatch and the enabling all read it;
// a command's name (the selector string the actions, the toolbar and the Numbers window know
// it by) stands here once.
#ifndef NUMBERA_APP_NB_APP_COMMAND_TABLE_H
#define NUMBERA_APP_NB_APP_COMMAND_TABLE_H

#include <vector>

#include "NBMenuController.h"

class NBAppController;

// The menus of the application, their commands acting through it: the document commands on
// the document the user can see and worked in last (from the Numbers window too). The
// Developer menu only in developer mode.
std::vector<NBMenuController::Menu> NBAppCommandTable(NBAppController& app, bool developerMode);

#endif
