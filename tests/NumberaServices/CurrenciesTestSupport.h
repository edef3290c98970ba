// A currencies manager over the real currency units, with its own notification centre whose
// posts are recorded, on a manual clock and main queue.
#ifndef NUMBERA_TESTS_CURRENCIES_TEST_SUPPORT_H
#define NUMBERA_TESTS_CURRENCIES_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "NKCurrenciesManager.h"
#include "NKUnitsManager.h"
#include "NKWebUpdater.h"
#include "NotificationCenter.h"
#include "ServicesTestSupport.h"

// Every notification posted on a centre, in order.
class PostRecorder {
  public:
    // Registers one observer with an empty name and no object, and appends each delivered
    // notification to posts. The lambda captures this, so the recorder must stay where it was
    // built while registered; copying or moving it would leave the centre calling into the old
    // object.
    explicit PostRecorder(NotificationCenter& center)
        : m_center(center),
          m_token(center.addObserver("", nullptr, nullptr,
                                     [this](const NSNotification& n) { posts.push_back(n); })) {}
    // Removing the token keeps the centre from calling the lambda on a destroyed recorder. The
    // fixtures declare the recorder after the centre, so the recorder is destroyed first, while
    // the centre still exists.
    ~PostRecorder() { m_center.removeObserver(m_token); }
    // Names come back in posting order with duplicates kept, so a test can compare a whole
    // sequence of posts.
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& post : posts) list.push_back(post.name);
        return list;
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        // The comparison yields a bool that adds 0 or 1, so only exact name matches are counted.
        for (const auto& post : posts) n += post.name == name;
        return n;
    }
    // Walks backwards so the most recent post of that name wins, and returns nullptr when none was
    // posted. The pointer points into posts, so it goes stale once a later post makes the vector
    // reallocate.
    const NSNotification* last(const std::string& name) const {
        for (auto it = posts.rbegin(); it != posts.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    std::vector<NSNotification> posts;

  private:
    NotificationCenter& m_center;
    NotificationObserver m_token;
};

// Wraps the body in the XML declaration and plist element before parsing. The error text is
// collected and then dropped, so callers that dereference the result, as the fixture does, depend
// on the body being well formed.
inline std::shared_ptr<const NCPropertyListValue> plistValue(const std::string& xmlBody) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
                            xmlBody + "</plist>";
    std::string error;
    return NCPropertyListValue::readFromData(xml, &error);
}

// Builds one key and dictionary pair with the rate stored as a string. For example,
// currencyEntry("EUR", "0.9", true) gives identifier EUR, rate "0.9", enabled true, favourite
// false and sourceDate 2024-01-02T00:00:00Z.
inline std::string currencyEntry(const std::string& code, const std::string& rate, bool enabled,
                                 const std::string& date = "2024-01-02T00:00:00Z",
                                 bool favourite = false) {
    std::string entry = "<key>" + code + "</key><dict><key>identifier</key><string>" + code +
                        "</string><key>rate</key><string>" + rate + "</string><key>enabled</key>" +
                        (enabled ? "<true/>" : "<false/>") + "<key>favourite</key>" +
                        (favourite ? "<true/>" : "<false/>");
    // An empty date leaves out the sourceDate key entirely rather than writing an empty date
    // element.
    if (!date.empty()) entry += "<key>sourceDate</key><date>" + date + "</date>";
    return entry + "</dict>";
}

// 2024-01-02T00:00:00Z in seconds since 2001-01-01.
inline constexpr NSTimeInterval kDefaultsDate = 725846400.0;

// USD (with a wrong rate that must be forced to 1.00), EUR, GBP, JPY enabled; BTC disabled;
// XTS has no currency unit.
inline std::string testDefaults(bool bitcoinEnabled = false) {
    // USD is the only favourite, and its rate text "2" lets tests see the dollar forced back to
    // 1.00.
    return "<dict>" + currencyEntry("USD", "2", true, "2024-01-02T00:00:00Z", true) +
           currencyEntry("EUR", "0.9", true) + currencyEntry("GBP", "0.8", true) +
           currencyEntry("JPY", "150", true) + currencyEntry("BTC", "0.00002", bitcoinEnabled) +
           currencyEntry("XTS", "1", true) + "</dict>";
}

// Member order matters: the clock and the centre are built before the recorder and the manager
// that use them, and are destroyed after them.
struct CurrenciesFixture {
    ManualTime time;
    NotificationCenter center;
    PostRecorder recorder{center};
    std::shared_ptr<NKUnitsManager> units = std::make_shared<NKUnitsManager>();
    std::shared_ptr<NKCurrenciesManager> manager;

    // The units are loaded from the real localization plist before the manager exists, and the
    // defaults are registered before completeLoading. Passing complete as false leaves loading
    // open, so a test can call loadCurrenciesFromPath in between, as the file tests do.
    explicit CurrenciesFixture(bool bitcoinEnabled = false, bool complete = true) {
        units->loadCurrenciesFromLocalizationFile(sourceDirectory() +
                                                  "/Resources/en.lproj/CurrencyLocalization.plist");
        manager = NKCurrenciesManager::create(units, time.queue, &center,
                                              std::make_shared<NKWebUpdater>());
        manager->registerDefaultCurrencies(*plistValue(testDefaults(bitcoinEnabled)));
        if (complete) manager->completeLoading();
    }
    // Stops the manager's updating before the queue and centre it was given are torn down.
    ~CurrenciesFixture() { manager->stopUpdating(); }
    std::u16string rate(const char16_t* code) const {
        // Dereferences the lookup without a check, so the code must be registered.
        return manager->currencyWithCode(code)->rate();
    }
    // Gives an empty optional when the code is unknown or the currency has no unit, as with XTS.
    std::optional<std::u16string> factor(const char16_t* code) const {
        auto currency = manager->currencyWithCode(code);
        return currency && currency->mutableUnit() ? currency->mutableUnit()->factor()
                                                   : std::nullopt;
    }
};

#endif
