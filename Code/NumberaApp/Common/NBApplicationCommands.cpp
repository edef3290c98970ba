/*
 * Keeps one process-wide performer in a function-local static. setPerformer replaces it, and
 * perform answers false while none is set.
 */
#include "NBApplicationCommands.h"

namespace {
NBApplicationCommands::Performer& performer() {
    static NBApplicationCommands::Performer shared;
    return shared;
}
}  // namespace

void NBApplicationCommands::setPerformer(Performer perform) { performer() = std::move(perform); }

bool NBApplicationCommands::perform(const QString& command) {
    return performer() && performer()(command);
}
