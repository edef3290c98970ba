/*
 * Builds a module factory whose makers create the real currencies and stocks managers on the
 * shared queue and notification centre. Both makers capture the same updater by value and hand it
 * to every manager they create.
 */
#include "NKDataManagers.h"

#include "NKCurrenciesManager.h"
#include "NKStocksManager.h"

NKEnvironmentModuleFactory NKDataManagersFactory(std::shared_ptr<const NKDataUpdater> updater) {
    NKEnvironmentModuleFactory factory;
    factory.makeCurrenciesManager = [updater](std::shared_ptr<NKUnitsManager> units) {
        // Upcasts to the interface the factory returns.
        return std::static_pointer_cast<NKCurrenciesManaging>(
            NKCurrenciesManager::create(std::move(units), nullptr, nullptr, updater));
    };
    factory.makeStocksManager = [updater](std::shared_ptr<NKUnitsManager> units,
                                          std::shared_ptr<NKVariablesManager> variables) {
        return std::static_pointer_cast<NKStocksManaging>(NKStocksManager::create(
            std::move(units), std::move(variables), nullptr, nullptr, updater));
    };
    return factory;
}
