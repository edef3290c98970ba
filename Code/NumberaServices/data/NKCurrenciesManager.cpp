/*
 * Keeps the currency records and ties them to rates and units. Defaults are registered from a
 * property list, and stored values are laid over them; older files, which list currencies in an
 * array, are first keyed by identifier. completeLoading then links each currency to its unit in
 * the units manager and relays enabled and favourite changes as notifications. A rate update runs
 * its requests on a two-thread pool and waits for them on another thread. It then applies the
 * replies on the main queue, refusing unusable rates and reporting the codes that failed.
 * m_updating keeps a second update from starting while one runs.
 */
#include "NKCurrenciesManager.h"

#include <algorithm>
#include <charconv>
#include <future>

#include "NKNotifications.h"
#include "NKQuotedNumber.h"
#include "NKTextHelpers.h"
#include "NKUnitsManager.h"

namespace {

// Left out of the real-world codes; the updater is told separately whether to ask for it.
const std::u16string kBitcoinCode = u"BTC";

// "CreatorBuild" as an integer: stored as a number or as text with leading digits.
std::optional<int64_t> creatorBuild(const NCPropertyListValue& root) {
    auto info = root.valueForKey(u"NKVersionInfo");
    if (!info || !info->isDictionary()) return std::nullopt;
    auto build = info->valueForKey(u"CreatorBuild");
    if (!build) return std::nullopt;
    if (build->kind() == NCPropertyListValue::Kind::Integer) return build->integer();
    if (!build->isString()) return std::nullopt;
    const std::string text = NKUTF8(build->string());
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text with no leading digits, or digits that overflow, gives 0 rather than none, so such a
    // file counts as build 0. Trailing characters are ignored, so "412b" reads as 412.
    if (ec != std::errc() || ptr == text.data()) return 0;
    return value;
}

}  // namespace

std::shared_ptr<NKCurrenciesManager> NKCurrenciesManager::create(
    std::shared_ptr<NKUnitsManager> unitsManager, std::shared_ptr<MainQueue> queue,
    NotificationCenter* center, std::shared_ptr<const NKDataUpdater> updater) {
    // Always owned by a shared pointer, which gives the weak references taken through sharedAs an
    // owner.
    return std::shared_ptr<NKCurrenciesManager>(new NKCurrenciesManager(
        std::move(unitsManager), std::move(queue), center, std::move(updater)));
}

// Unlike the stocks, automatic updates are on from the start (the schedule still waits for the
// environment to switch it on), and a new locale is taken only when both its characters differ
// from the current ones, as the currencies have always done: a new thousands separator or
// decimal point alone leaves them and their panel as they were.
NKCurrenciesManager::NKCurrenciesManager(std::shared_ptr<NKUnitsManager> unitsManager,
                                         std::shared_ptr<MainQueue> queue,
                                         NotificationCenter* center,
                                         std::shared_ptr<const NKDataUpdater> updater)
    : NKDataSourceManager({"updateRatesFromWeb", kUpdateInterval, true},
                          LocaleChange::BothCharacters, std::move(queue), center,
                          std::move(updater)),
      m_updateCurrenciesQueue(std::make_shared<ThreadPool>(2, "Update Currencies queue")),
      m_unitsManager(std::move(unitsManager)) {}

NKCurrenciesManager::~NKCurrenciesManager() {
    // The requests are cancelled, but an update already underway holds its own copies of them; its
    // final post finds the manager gone and does nothing.
    for (const auto& operation : m_runningOperations) operation->cancel();
}

void NKCurrenciesManager::forceMasterRate(NKCurrency& currency) {
    // Only the master currency is changed, and its rate is fixed at 1 in both the number and the
    // text.
    if (currency.identifier() != masterCurrencyCode()) return;
    currency.setRateDoubleValue(1.0);
    currency.setRate(u"1.00");
}

void NKCurrenciesManager::registerDefaultCurrencies(const NCPropertyListValue& currencies) {
    // Defaults go only into an empty list; a second registration logs and changes nothing.
    if (!m_allCurrencies.empty()) {
        NKLogLine("Warning: registerDefaultCurrencies [Line " + std::to_string(__LINE__) +
                  "] Registering Defaults but actual currencies already exist");
        return;
    }
    if (!currencies.isDictionary()) {
        NKLogLine("Warning: The default currencies are not a dictionary");
        return;
    }
    for (const auto& [key, entry] : currencies.dictionary()) {
        if (!entry || !entry->isDictionary()) {
            NKLogLine("Warning: Default currency " + NKUTF8(key) + " is not a dictionary; skipped");
            continue;
        }
        auto currency = std::make_shared<NKCurrency>(*entry);
        // An entry without an identifier takes its key, and an identifier already taken drops the
        // later entry, so each identifier maps to one currency in both containers.
        if (currency->identifier().empty()) currency->setIdentifier(key);
        if (m_currenciesByIdentifier.count(currency->identifier())) continue;
        currency->setLocale(locale());
        forceMasterRate(*currency);
        m_allCurrencies.push_back(currency);
        m_currenciesByIdentifier[currency->identifier()] = currency;
    }
    // The list is kept sorted, and the last update date is read from the first currency after
    // sorting.
    std::sort(m_allCurrencies.begin(), m_allCurrencies.end(), NKCurrency::compareByCurrency);
    if (!m_allCurrencies.empty()) m_lastUpdateDate = m_allCurrencies.front()->sourceDate();
}

std::optional<NCPropertyListValue::Dictionary>
NKCurrenciesManager::validCurrencyDictionaryFromOldDataSource(const NCPropertyListValue& root) {
    const auto build = creatorBuild(root);
    // Only files whose build is known and below kKeyedFormatBuild are converted; a file with no
    // build is not.
    if (!build || *build >= kKeyedFormatBuild) return std::nullopt;
    auto list = root.valueForKey(u"NKCurrencies");
    if (!list || !list->isArray()) return std::nullopt;
    NCPropertyListValue::Dictionary keyed;
    for (const auto& entry : list->array()) {
        if (!entry || !entry->isDictionary()) continue;
        auto identifier = entry->valueForKey(u"identifier");
        if (!identifier || !identifier->isString() || identifier->string().empty()) continue;
        // Rates of old files are not taken over: they stay the defaults' until the next update.
        auto copy = std::make_shared<NCPropertyListValue>(*entry);
        // The copy loses its rate, so the old file's rate is not applied.
        copy->m_dictionary.erase(u"rate");
        keyed[identifier->string()] = copy;
    }
    if (keyed.empty()) return std::nullopt;
    // Nothing is disabled when the old file yields no usable entry; otherwise every registered
    // currency is disabled before the old entries are applied.
    for (const auto& currency : m_allCurrencies) currency->setEnabled(false);
    return keyed;
}

bool NKCurrenciesManager::loadCurrenciesFromPath(const std::string& path) {
    bool missing = false;
    auto root = readDataFile(path, &missing);
    // A missing file and an unreadable one are told apart, and both return false.
    if (missing) {
        NKLogLine("could not load currencies, nothing there.");
        return false;
    }
    if (!root) {
        NKLogLine(
            "Currencies Manager Warning: Cannot load currencies from path. Invalid currency data "
            "store error 1");
        return false;
    }
    NCPropertyListValue::Dictionary entries;
    bool converted = false;
    auto stored = root->valueForKey(u"NKCurrencies");
    if (stored && stored->isDictionary()) {
        entries = stored->dictionary();
    } else {
        auto old = validCurrencyDictionaryFromOldDataSource(*root);
        if (!old) {
            NKLogLine(
                "Currencies Manager Warning: Cannot load currencies from path. Invalid currency "
                "data store error 2");
            // The file was read but held neither format; the path is noted in m_partlyRead.
            m_partlyRead.note(path);
            return false;
        }
        entries = std::move(*old);
        converted = true;
    }
    // With no defaults, the stored entries themselves are registered as defaults; the loop below
    // then applies the same entries to those currencies.
    if (m_allCurrencies.empty()) {
        NKLogLine(
            "Warning: Trying to load currency values from plist, but no defaults have been "
            "registered");
        NCPropertyListValue asDefaults;
        asDefaults.m_kind = NCPropertyListValue::Kind::Dictionary;
        asDefaults.m_dictionary = entries;
        registerDefaultCurrencies(asDefaults);
    }
    for (const auto& [identifier, entry] : entries) {
        if (!entry || !entry->isDictionary()) {
            NKLogLine("Warning: Stored currency " + NKUTF8(identifier) +
                      " is not a dictionary; skipped");
            m_partlyRead.note(path);
            continue;
        }
        auto currency = currencyWithCode(identifier);
        // Stored entries for currencies that are not registered are ignored.
        if (!currency) continue;
        currency->acquireValuesFromDictionary(*entry);
        // The key names the currency; an entry must not turn one currency into another.
        if (currency->identifier() != identifier) {
            NKLogLine("Warning: Currency entry " + NKUTF8(identifier) +
                      " names another identifier");
            currency->setIdentifier(identifier);
        }
        forceMasterRate(*currency);
    }
    // A converted file's date is not taken, and a stored date only moves the last update forward,
    // never back.
    if (!converted) {
        const auto date = dataSourceDate(*root);
        if (date && (!m_lastUpdateDate || *m_lastUpdateDate < *date)) m_lastUpdateDate = date;
    }
    return true;
}

// Runs after loading, once the units manager has its units. Each currency either gets its own
// unit, and an enabled one enables that unit, or is marked as missing its unit. Every currency is
// observed either way.
void NKCurrenciesManager::completeLoading() {
    for (const auto& currency : m_allCurrencies) {
        std::shared_ptr<NCMutableBasicUnit> unit;
        if (m_unitsManager)
            unit = std::dynamic_pointer_cast<NCMutableBasicUnit>(
                m_unitsManager->mutableUnitWithIdentifier(currency->identifier()));
        if (unit) {
            currency->setMutableUnit(unit);
            if (currency->enabled()) m_unitsManager->setUnitEnabled(unit, true);
        } else {
            // Never another currency's unit: a stand-in's factor would follow this rate and
            // corrupt every conversion of the currency it belongs to.
            NKLogLine("Associated unit for " + NKUTF8(currency->identifier()) +
                      " could not be found; the currency is disabled");
            currency->markUnitMissing();
        }
        observeCurrency(currency);
    }
}

void NKCurrenciesManager::observeCurrency(const std::shared_ptr<NKCurrency>& currency) {
    // Weak references keep the observer from holding the manager or the currency alive; once
    // either is gone, a change is ignored.
    std::weak_ptr<NKCurrenciesManager> weakSelf = sharedAs<NKCurrenciesManager>();
    std::weak_ptr<NKCurrency> weakCurrency = currency;
    currency->setChangeObserver([weakSelf, weakCurrency](NKCurrency&, const std::string& key) {
        auto self = weakSelf.lock();
        auto changed = weakCurrency.lock();
        if (!self || !changed) return;
        // The object posted is a list of one currency, the shape anyCurrencyEnabledIn reads.
        const std::vector<std::shared_ptr<NKCurrency>> object{changed};
        // A change of enabled is mirrored to the unit, when there is one, before it is posted;
        // keys other than the two shown post nothing.
        if (key == "enabled") {
            if (self->m_unitsManager && changed->mutableUnit())
                self->m_unitsManager->setUnitEnabled(changed->mutableUnit(), changed->enabled());
            self->post(NKCurrenciesEnabledStateChanged, object);
        } else if (key == "favourite") {
            self->post(NKCurrenciesFavouriteStateChanged, object);
        }
    });
}

bool NKCurrenciesManager::saveCurrenciesToPath(const std::string& path,
                                               const NKVersionInfo& versionInfo, NSError* error) {
    // Saved as a dictionary keyed by identifier, the same form that loadCurrenciesFromPath reads
    // back without conversion.
    PlistPtr currencies = PropertyListFile::dictionary();
    for (const auto& currency : m_allCurrencies)
        PropertyListFile::set(currencies.get(), NKUTF8(currency->identifier()),
                              currency->dictionaryRepresentation());
    // Always dated, unlike the stocks' file: a list never updated reads back as due at once.
    return writeDataFile(path, "NKCurrencies", std::move(currencies),
                         m_lastUpdateDate.value_or(NKDistantPast), versionInfo, error,
                         "currencies");
}

void NKCurrenciesManager::setLocale(NCSimpleLocale locale) {
    // When adoptLocale refuses the locale, no currency is changed and nothing is posted.
    if (!adoptLocale(locale)) return;
    for (const auto& currency : m_allCurrencies) currency->setLocale(locale);
    post(NKCurrenciesLocaleChanged, sharedAs<NKCurrenciesManager>());
}

std::vector<std::shared_ptr<NKCurrency>> NKCurrenciesManager::favouriteCurrencies() const {
    std::vector<std::shared_ptr<NKCurrency>> list;
    for (const auto& currency : m_allCurrencies)
        if (currency->favourite()) list.push_back(currency);
    return list;
}

std::vector<std::shared_ptr<NKCurrency>> NKCurrenciesManager::activeCurrencies() const {
    std::vector<std::shared_ptr<NKCurrency>> list;
    for (const auto& currency : m_allCurrencies)
        if (currency->enabled()) list.push_back(currency);
    return list;
}

std::vector<std::u16string> NKCurrenciesManager::activeRealWorldCurrencyCodes() const {
    std::vector<std::u16string> codes;
    for (const auto& currency : m_allCurrencies)
        if (currency->enabled() && currency->identifier() != kBitcoinCode)
            codes.push_back(currency->identifier());
    return codes;
}

std::shared_ptr<NKCurrency> NKCurrenciesManager::currencyWithCode(
    const std::u16string& code) const {
    auto found = m_currenciesByIdentifier.find(code);
    return found == m_currenciesByIdentifier.end() ? nullptr : found->second;
}

void NKCurrenciesManager::updateUnitRatesFromAllCurrencies() {
    NKCurrencyRatesToUnitsHelper::updateUnitRatesFromCurrencies(m_allCurrencies);
}

void NKCurrenciesManager::updateUnitRatesFromActiveCurrencies() {
    NKCurrencyRatesToUnitsHelper::updateUnitRatesFromCurrencies(activeCurrencies());
}

// Reads the list of currencies posted by the change observer; true as soon as one non-null
// currency in it is enabled.
bool NKCurrenciesManager::anyCurrencyEnabledIn(const NSNotification& notification) const {
    for (const auto& currency : notification.objectAs<std::vector<std::shared_ptr<NKCurrency>>>())
        if (currency && currency->enabled()) return true;
    return false;
}

void NKCurrenciesManager::stopUpdating() {
    stopSchedule();
    for (const auto& operation : m_runningOperations) operation->cancel();
}

void NKCurrenciesManager::startUpdate() {
    // The exchange sets the flag and returns its old value, so a second start while one runs logs
    // and returns. finishUpdate clears the flag.
    if (m_updating.exchange(true)) {
        NKLogLine("Already updating currencies");
        return;
    }
    post(NKCurrenciesWillBeginUpdateFromWeb, sharedAs<NKCurrenciesManager>());

    std::vector<std::string> codes;
    for (const auto& code : activeRealWorldCurrencyCodes()) codes.push_back(NKUTF8(code));
    auto bitcoin = currencyWithCode(kBitcoinCode);
    // Without an updater there is nothing to ask, and the update ends as one that failed.
    std::vector<std::shared_ptr<NKCurrencyRatesRequest>> operations;
    if (m_updater)
        operations = m_updater->currencyRatesRequests(codes, bitcoin && bitcoin->enabled());
    performAsynchronousRateUpdateWithOperations(std::move(operations));
}

void NKCurrenciesManager::performAsynchronousRateUpdateWithOperations(
    std::vector<std::shared_ptr<NKCurrencyRatesRequest>> operations) {
    // Set here as well, since this can be called without startUpdate.
    m_updating = true;
    m_runningOperations = operations;
    std::weak_ptr<NKCurrenciesManager> weak = sharedAs<NKCurrenciesManager>();
    // A global-pool task hands each request to the two-thread queue and waits until every start()
    // call has returned. It then posts finishUpdate to the main queue with the same requests.
    ThreadPool::global()->async(
        [weak, operations, updateQueue = m_updateCurrenciesQueue, queue = m_queue] {
            std::vector<std::future<void>> finished;
            for (const auto& operation : operations) {
                auto done = std::make_shared<std::promise<void>>();
                finished.push_back(done->get_future());
                updateQueue->async([operation, done] {
                    operation->start();
                    done->set_value();
                });
            }
            for (auto& future : finished) future.wait();
            queue->post([weak, operations] {
                if (auto self = weak.lock()) self->finishUpdate(operations);
            });
        });
}

void NKCurrenciesManager::finishUpdate(
    const std::vector<std::shared_ptr<NKCurrencyRatesRequest>>& operations) {
    // Once updating has been stopped, the replies are dropped and only the flag is cleared.
    m_runningOperations.clear();
    if (stopped()) {
        m_updating = false;
        return;
    }
    NKRatesTaken taken;
    std::vector<std::u16string> failedCodes;
    // A successful request applies its rates; a failed one counts all the codes it covers as
    // failed.
    for (const auto& operation : operations) {
        if (operation->wasSuccessful()) {
            updateRatesWithUpdater(*operation, &taken);
            continue;
        }
        for (const auto& code : operation->supportedCurrencyCodes())
            failedCodes.push_back(NKUTF16(code));
    }
    // One line for the whole update, however many rates were missing or unusable.
    if (!taken.refusals.empty()) {
        // At most ten are named. With 12 refusals, the line reads "invalid rates found for 12
        // currencies:", then ten names and ", …".
        constexpr size_t kNamed = 10;
        std::string named;
        for (size_t i = 0; i < taken.refusals.size() && i < kNamed; ++i)
            named += (i ? ", " : "") + taken.refusals[i];
        if (taken.refusals.size() > kNamed) named += ", …";
        NKLogLine("Warning: invalid rates found for " + std::to_string(taken.refusals.size()) +
                  (taken.refusals.size() == 1 ? " currency: " : " currencies: ") + named);
    }
    m_updating = false;
    // An update that brought no rate changed nothing: it failed as a whole.
    if (taken.applied == 0 &&
        (!failedCodes.empty() || !taken.refusedCodes.empty() || operations.empty())) {
        post(NKCurrenciesUpdateFailed, {});
        return;
    }
    // The update date comes from the main queue's clock and is set even when some codes failed.
    m_lastUpdateDate = m_queue->now();
    // Whatever arrived is used at once, also when part of the update failed.
    updateUnitRatesFromActiveCurrencies();
    for (const auto& code : taken.refusedCodes) failedCodes.push_back(NKUTF16(code));
    // The master currency never counts as failed, since its rate is fixed at 1.
    failedCodes.erase(std::remove(failedCodes.begin(), failedCodes.end(), masterCurrencyCode()),
                      failedCodes.end());
    if (failedCodes.empty()) {
        post(NKCurrenciesSuccessfullyUpdated, sharedAs<NKCurrenciesManager>());
        return;
    }
    // The status names the first few: the user's favourites come first.
    std::stable_partition(failedCodes.begin(), failedCodes.end(), [this](const auto& code) {
        auto currency = currencyWithCode(code);
        return currency && currency->favourite();
    });
    post(NKCurrenciesUpdatePartiallyFailed, failedCodes);
}

void NKCurrenciesManager::updateRatesWithUpdater(const NKCurrencyRatesRequest& operation,
                                                 NKRatesTaken* taken) {
    const NSTimeInterval now = m_queue->now();
    NKRatesTaken ignored;
    // A null tally is allowed; the counts then go to a local that is thrown away.
    if (!taken) taken = &ignored;
    for (const auto& code : operation.supportedCurrencyCodes()) {
        auto currency = currencyWithCode(NKUTF16(code));
        if (!currency) continue;
        // The master is set to 1 and dated whether or not it is enabled. It is not counted as
        // applied, so a reply that only covers the master still ends as a failed update.
        if (currency->identifier() == masterCurrencyCode()) {
            forceMasterRate(*currency);
            currency->setSourceDate(now);
            continue;
        }
        // Disabled currencies are skipped silently: neither applied nor refused.
        if (!currency->enabled()) continue;
        const auto text = operation.rateForCurrencyCode(code);
        const auto value = text ? NKQuotedNumber::usableValue(NKUTF16(*text)) : std::nullopt;
        // The reply's rate is refused when it is none, is not a rate, or moves the current
        // one by more than any currency moves between two updates; the current one stays.
        if (!value) {
            // A missing or unusable rate is refused and the currency keeps its rate; the message
            // shows the reply's text, or "none", for example "EUR (none)".
            taken->refuse(code, code + " (" + text.value_or("none") + ")");
            continue;
        }
        // The parsed value is checked against the current rate by isPlausibleMove; a refused move
        // names both rates in the log.
        if (!NKQuotedNumber::isPlausibleMove(currency->rateDoubleValue(), *value)) {
            taken->refuse(code, code + " (" + *text + ", was " + NKUTF8(currency->rate()) + ")");
            continue;
        }
        // The text is kept exactly as received, next to its parsed value, and the currency is
        // dated by the same clock as the update.
        currency->setRate(NKUTF16(*text));
        currency->setRateDoubleValue(*value);
        currency->setSourceDate(now);
        ++taken->applied;
    }
}
