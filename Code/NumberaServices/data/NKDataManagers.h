// The real currencies and stocks managers for the environment's module factory.
#ifndef NUMBERA_SERVICES_NK_DATA_MANAGERS_H
#define NUMBERA_SERVICES_NK_DATA_MANAGERS_H

#include <memory>

#include "NKDataUpdater.h"
#include "NKEnvironmentModules.h"

// Managers on the shared main queue and notification centre, bringing their rates and prices
// up to date through the updater; without one they only load, keep and save them.
NKEnvironmentModuleFactory NKDataManagersFactory(
    std::shared_ptr<const NKDataUpdater> updater = nullptr);

#endif
