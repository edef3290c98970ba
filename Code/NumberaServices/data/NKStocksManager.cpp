/*
 * Keeps the user's stocks, each with a global variable of its name, loads and saves them as the
 * NKStocks list of a data file, and refreshes their prices. Adding or loading a stock attaches a
 * variable through addVariableOfStock. A fetched price updates the stock, and updates the variable
 * only when the variable listed under its name is the stock's own. An update starts in startUpdate
 * and asks the primary source first, falling back to the secondary when a reply fails or none of
 * its prices can be taken. m_stockUpdateInProgress tracks that cycle and is cleared on every way
 * it ends, a cancel included.
 */
#include "NKStocksManager.h"

#include <algorithm>

#include "NKNotifications.h"
#include "NKQuotedNumber.h"
#include "NKTextHelpers.h"
#include "NKUnitsManager.h"
#include "NKVariablesManager.h"

namespace {

// Folds only ASCII capitals, so 'AAPL' matches 'aapl' but an accented capital must match its
// lower-case form exactly. Texts of different lengths never match.
bool sameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<NKStocksManager> NKStocksManager::create(
    std::shared_ptr<NKUnitsManager> unitsManager,
    std::shared_ptr<NKVariablesManager> variablesManager, std::shared_ptr<MainQueue> queue,
    NotificationCenter* center, std::shared_ptr<const NKDataUpdater> updater) {
    // Built with new because the constructor is private and out of make_shared's reach.
    return std::shared_ptr<NKStocksManager>(
        new NKStocksManager(std::move(unitsManager), std::move(variablesManager), std::move(queue),
                            center, std::move(updater)));
}

// Automatic downloads wait to be switched on; any change of the locale's characters is taken,
// since the prices are shown with them.
NKStocksManager::NKStocksManager(std::shared_ptr<NKUnitsManager> unitsManager,
                                 std::shared_ptr<NKVariablesManager> variablesManager,
                                 std::shared_ptr<MainQueue> queue, NotificationCenter* center,
                                 std::shared_ptr<const NKDataUpdater> updater)
    : NKDataSourceManager({"downloadLatestStockPrices", kUpdateInterval, false},
                          LocaleChange::EitherCharacter, std::move(queue), center,
                          std::move(updater)),
      m_unitsManager(std::move(unitsManager)),
      m_variablesManager(std::move(variablesManager)) {}

NKStocksManager::~NKStocksManager() {
    // The delegate is cleared before the cancel, so the request no longer points at this object
    // once it is destroyed.
    if (m_quotesRequest) {
        m_quotesRequest->setDelegate(nullptr);
        m_quotesRequest->cancel();
    }
}

std::shared_ptr<NCVariableList> NKStocksManager::variableList() const {
    // Null when there is no variables manager; every caller treats a null list as nothing to add,
    // remove or find.
    return m_variablesManager ? m_variablesManager->variableList() : nullptr;
}

std::shared_ptr<NCUnit> NKStocksManager::unitForCurrency(
    const std::optional<std::u16string>& code) const {
    if (!code || !m_unitsManager) return nullptr;
    // variableUnitCode maps GBX to GBP, matching the value that variableValueForPrice has moved
    // into pounds.
    return m_unitsManager->ncUnitManager()->unitWithName(NKStock::variableUnitCode(*code));
}

std::shared_ptr<NCVariable> NKStocksManager::makeVariable(const NKStock& stock) const {
    const std::u16string name = stock.name().value_or(u"");
    auto unit = unitForCurrency(stock.currencyCode());
    const auto value = stock.value()
                           ? NKStock::variableValueForPrice(*stock.value(), stock.currencyCode())
                           : std::nullopt;
    // With no usable price the variable gets only its name, and its unit is set afterwards. This
    // way a stock without a price still carries its currency's unit.
    auto variable = value ? NCVariable::variableWithName(name, *value, 0, unit)
                          : NCVariable::variableWithName(name);
    if (!value) variable->setUnit(unit);
    variable->setType(NKStockVariableType);
    variable->setEnabled(true);
    return variable;
}

std::shared_ptr<NCVariable> NKStocksManager::listedVariableNamed(const std::u16string& name) const {
    auto list = variableList();
    if (!list || name.empty()) return nullptr;
    // The lookup by the list comes first. The loop below also reaches disabled variables,
    // comparing names with ASCII-only case folding.
    if (auto found = list->variableWithName(name, true, false)) return found;
    // Disabled variables are not in the evaluator's list but still hold their name.
    for (const auto& variable : list->variables())
        if (variable->name() && sameNameIgnoringCase(*variable->name(), name)) return variable;
    return nullptr;
}

void NKStocksManager::addVariableOfStock(const std::shared_ptr<NKStock>& stock) {
    auto list = variableList();
    const std::u16string name = stock->name().value_or(u"");
    if (!list || name.empty()) {
        stock->setNcVariable(nullptr);
        return;
    }
    auto variable = makeVariable(*stock);
    // An existing stock variable of the same name, whichever stock it belonged to, is removed and
    // replaced by the new one.
    if (auto existing = listedVariableNamed(name)) {
        if (existing->type() != NKStockVariableType) {
            // The user's own variable wins; the stock is kept without one.
            NKLogLine("Warning: A variable named " + NKUTF8(name) + " already exists; the stock " +
                      NKUTF8(stock->ticker().value_or(u"")) + " is not offered under that name");
            // The stock holds a variable that is never added to the list. Later identity checks
            // against the listed variable therefore never match it, so removal and price updates
            // leave the user's variable alone.
            stock->setNcVariable(variable);
            return;
        }
        list->removeVariable(existing);
    }
    list->addVariable(variable);
    stock->setNcVariable(variable);
}

void NKStocksManager::removeVariableOfStock(const std::shared_ptr<NKStock>& stock) {
    auto list = variableList();
    if (!list || !stock->name()) return;
    // Only the stock's own variable: never a user's, nor another stock's of the same name.
    auto existing = listedVariableNamed(*stock->name());
    // The comparison is by object identity, so a variable that has been replaced or was never
    // listed is not removed.
    if (existing && existing == stock->ncVariable()) list->removeVariable(existing);
}

std::shared_ptr<NCVariable> NKStocksManager::variableForStock(
    const std::shared_ptr<NKStock>& stock) const {
    if (!stock) return nullptr;
    // Whatever is listed under the stock's name is returned, whatever its type, even a user's own
    // variable. An unnamed stock finds nothing and gets a fresh, unlisted variable.
    if (auto existing = listedVariableNamed(stock->name().value_or(u""))) return existing;
    return makeVariable(*stock);
}

void NKStocksManager::addStocks(const std::vector<std::shared_ptr<NKStock>>& stocks) {
    for (const auto& stock : stocks) {
        if (!stock || !stock->ticker()) continue;
        // Stocks are compared by ticker only. Since each accepted stock is pushed before the next
        // is checked, duplicates within the same call are skipped too.
        const bool listed = std::any_of(m_stocks.begin(), m_stocks.end(),
                                        [&](const auto& other) { return *other == *stock; });
        if (listed) continue;
        stock->setLocale(locale());
        addVariableOfStock(stock);
        m_stocks.push_back(stock);
        // The first stock added to an empty list dates the data, so a file saved before this point
        // stays undated.
        if (m_stocks.size() == 1) m_lastUpdateDate = m_queue->now();
    }
    // The whole list goes out with the notification, not just the stocks added by this call, and
    // it is posted even when nothing was added.
    post(NKStocksWereAdded, m_stocks);
}

void NKStocksManager::removeStocks(const std::vector<std::shared_ptr<NKStock>>& stocks) {
    for (const auto& stock : stocks) {
        if (!stock) continue;
        auto listed = std::find_if(m_stocks.begin(), m_stocks.end(),
                                   [&](const auto& other) { return *other == *stock; });
        if (listed == m_stocks.end()) continue;
        // The listed instance's variable is removed, which may be a different object from the one
        // passed in with the same ticker.
        removeVariableOfStock(*listed);
        m_stocks.erase(listed);
    }
    // The stocks passed in are posted as given, including any that were not listed.
    post(NKStocksWereRemoved, stocks);
}

bool NKStocksManager::loadFromPath(const std::string& path) {
    bool missing = false;
    auto root = readDataFile(path, &missing);
    if (missing) return false;
    // Unlike the currencies, an unreadable file still counts as loaded: it was there.
    if (!root) {
        NKLogLine("Warning: Stocks file '" + path +
                  "' could not be read; it is kept and set aside before the next save");
        return true;
    }
    // The file's own date wins. An undated file is dated now.
    m_lastUpdateDate = dataSourceDate(*root).value_or(m_queue->now());
    auto list = root->valueForKey(u"NKStocks");
    // A list that is not an array marks the file as partly read, so it is set aside before the
    // next save, while the date read above stays.
    if (list && !list->isArray()) {
        NKLogLine("Warning: Stocks file '" + path +
                  "' holds no list of stocks; it is kept and set aside before the next save");
        m_partlyRead.note(path);
    }
    if (list && list->isArray()) {
        for (const auto& entry : list->array()) {
            if (!entry || !entry->isDictionary()) {
                NKLogLine("Warning: A stored stock that is not a dictionary was skipped");
                m_partlyRead.note(path);
                continue;
            }
            auto stock = std::make_shared<NKStock>(*entry);
            const bool listed = std::any_of(m_stocks.begin(), m_stocks.end(),
                                            [&](const auto& other) { return *other == *stock; });
            // Duplicates are checked against stocks already held, including any from before this
            // load.
            if (!stock->ticker() || listed) {
                NKLogLine("Warning: A stock without a ticker, or listed twice, was skipped");
                m_partlyRead.note(path);
                continue;
            }
            stock->setLocale(locale());
            m_stocks.push_back(stock);
        }
    }
    // Variables are attached only after the whole list is read, and to every held stock, including
    // those held before the load.
    for (const auto& stock : m_stocks) addVariableOfStock(stock);
    return true;
}

bool NKStocksManager::saveToPath(const std::string& path, const NKVersionInfo& versionInfo,
                                 NSError* error) {
    PlistPtr list = PropertyListFile::array();
    // Stocks are written in the order they are held, which is the order they were added or loaded.
    for (const auto& stock : m_stocks)
        PropertyListFile::append(list.get(), stock->dictionaryRepresentation());
    // Undated until the first stock is added; loading dates such a file now.
    return writeDataFile(path, "NKStocks", std::move(list), m_lastUpdateDate, versionInfo, error,
                         "stocks datasource");
}

void NKStocksManager::setLocale(NCSimpleLocale locale) {
    // When adoptLocale declines the change, the stocks keep their locale and nothing is posted.
    if (!adoptLocale(locale)) return;
    for (const auto& stock : m_stocks) stock->setLocale(locale);
    post(NKStocksLocaleChanged, sharedAs<NKStocksManager>());
}

void NKStocksManager::stopUpdating() {
    stopSchedule();
    if (m_quotesRequest) m_quotesRequest->cancel();
    // The flag is cleared here directly rather than waiting for the cancel callback.
    m_stockUpdateInProgress = false;
}

std::vector<std::string> NKStocksManager::tickers() const {
    std::vector<std::string> list;
    // Every held stock has a ticker, since adding and loading skip those without one, so no empty
    // entries reach the request.
    for (const auto& stock : m_stocks) list.push_back(NKUTF8(stock->ticker().value_or(u"")));
    return list;
}

void NKStocksManager::downloadLatestStockPrices() {
    // With no stocks there is nothing to ask for, and the schedule is left as it was.
    if (!m_stocks.empty()) updateAskedFor();
}

void NKStocksManager::startUpdate() {
    if (m_stocks.empty()) return;
    // Without an updater there is nothing to ask, and the download ends as one that failed.
    if (!m_updater) {
        m_stockUpdateInProgress = false;
        post(NKStocksUpdateFailed, {});
        return;
    }
    // The request is created once and then reused. The manager is its delegate until destruction.
    if (!m_quotesRequest) {
        m_quotesRequest = m_updater->stockQuotesRequest(m_queue);
        m_quotesRequest->setDelegate(this);
    }
    // A request still running keeps its source and tickers, and the flag is left as it is.
    if (m_quotesRequest->inProgress()) {
        NKLogLine("Warning: Can't start to update rates. Update already in progress");
        return;
    }
    m_stockUpdateInProgress = true;
    requestSource(NKStockQuoteSource::Primary);
}

void NKStocksManager::requestSource(NKStockQuoteSource source) {
    m_quotesRequest->requestQuotes(source, tickers());
}

void NKStocksManager::stockQuotesRequestDidReturn(NKStockQuoteSource source,
                                                  const std::optional<NKStockQuotes>& quotes) {
    const bool primary = source == NKStockQuoteSource::Primary;
    std::vector<std::u16string> refused;
    // A reply none of whose prices could be taken is no answer: the next source is asked.
    if (quotes && applyPricesFromDictionary(*quotes, &refused) > 0) {
        // The date is set only when at least one price was taken. A partial reply posts the
        // refused tickers instead of success.
        m_lastUpdateDate = m_queue->now();
        m_stockUpdateInProgress = false;
        if (refused.empty())
            post(NKStocksSuccessfulyUpdated, sharedAs<NKStocksManager>());
        else
            post(NKStocksUpdatePartiallyFailed, refused);
        return;
    }
    if (primary) {
        requestSource(NKStockQuoteSource::Secondary);
        return;
    }
    m_stockUpdateInProgress = false;
    post(NKStocksUpdateFailed, {});
}

void NKStocksManager::stockQuotesRequestDidFail(NKStockQuoteSource source, const NSError& error) {
    // A primary failure is neither logged nor posted. Only the secondary's error reaches the log
    // and the notification.
    if (source == NKStockQuoteSource::Primary) {
        requestSource(NKStockQuoteSource::Secondary);
        return;
    }
    NKLogLine("Error Occured: " + NKUTF8(error.localizedDescription));
    m_stockUpdateInProgress = false;
    post(NKStocksUpdateFailed, error);
}

// A cancel ends the cycle without any notification.
void NKStocksManager::stockQuotesRequestDidCancel() { m_stockUpdateInProgress = false; }

size_t NKStocksManager::applyPricesFromDictionary(const NKStockQuotes& quotes,
                                                  std::vector<std::u16string>* refused) {
    const NSTimeInterval now = m_queue->now();
    size_t applied = 0;
    for (const auto& stock : m_stocks) {
        const std::string ticker = NKUTF8(stock->ticker().value_or(u""));
        // Quotes are keyed by the UTF-8 ticker, so the lookup must use the same spelling the
        // request was sent with.
        auto quote = quotes.find(ticker);
        if (quote == quotes.end()) {
            NKLogLine("Warning: No stock information present for " + ticker);
            refused->push_back(NKUTF16(ticker));
            continue;
        }
        const std::u16string price = NKUTF16(quote->second.value);
        // A stock with no stored price, or an unusable one, yields 0. isPlausibleMove takes 0 as
        // no current value, so any usable price is accepted.
        const double current = stock->value() ? NKStock::priceValue(*stock->value()) : 0;
        // A zero or unreadable price means the service knows none, and a thousandfold jump
        // is the service's mistake: the last good price stays.
        if (!NKStock::isUsablePrice(price) ||
            !NKQuotedNumber::isPlausibleMove(current, NKStock::priceValue(price))) {
            NKLogLine("Warning: Unusable price (" + quote->second.value + ") for " + ticker +
                      "; kept " + NKUTF8(stock->value().value_or(u"none")));
            refused->push_back(NKUTF16(ticker));
            continue;
        }
        stock->setValue(price);
        // Every price taken from one reply gets the same source date.
        stock->setSourceDate(now);
        ++applied;
        auto variable = stock->ncVariable();
        // Only a variable still listed under the stock's name as this very object is updated. An
        // unlisted variable, or a user's variable of that name, is left untouched.
        if (variable && stock->name() && listedVariableNamed(*stock->name()) == variable) {
            variable->setDelocalizedValue(
                NKStock::variableValueForPrice(price, stock->currencyCode()), 0,
                unitForCurrency(stock->currencyCode()));
        }
    }
    return applied;
}
