// Commands that act on the application rather than on one window (show the Numbers window, the
// quick reference): a window's own controls send them here, and the application, which knows
// every window, performs them.
#ifndef NUMBERA_APP_NB_APPLICATION_COMMANDS_H
#define NUMBERA_APP_NB_APPLICATION_COMMANDS_H

#include <QString>
#include <functional>

namespace NBApplicationCommands {

// Answers whether it performed the command; none is performed while no application runs.
using Performer = std::function<bool(const QString& command)>;
void setPerformer(Performer performer);
bool perform(const QString& command);

}  // namespace NBApplicationCommands

#endif
