/*
 * Reads a currency from a property-list dictionary and writes it back under the same five keys.
 * Each known key's type is checked, and a rate text that is not usable leaves the earlier rate in
 * place. The rate is kept as trimmed text, and its numeric value is set beside it only when read
 * from a dictionary. The enabled and favourite setters call the change observer only on a real
 * change, and a currency marked as missing its unit cannot be enabled again. The helper at the end
 * turns each rate text into its unit's exact factor "1/rate".
 */
#include "NKCurrency.h"

#include <cmath>

#include "NCCurrencySymbols.h"
#include "NKQuotedNumber.h"
#include "NKTextHelpers.h"
#include "NKUserLocale.h"

namespace {

// Covers ASCII white space plus next line (0x85), no-break space (0xA0) and the Unicode line and
// paragraph separators (0x2028, 0x2029), so trimming removes these too.
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

}  // namespace

NKCurrency::NKCurrency(const NCPropertyListValue& dictionary) {
    acquireValuesFromDictionary(dictionary);
}

// An unusable text gives 0 rather than no value, so callers test the result against 0.
double NKCurrency::rateValueOfText(const std::u16string& text) {
    return NKQuotedNumber::usableValue(text).value_or(0);
}

void NKCurrency::acquireValuesFromDictionary(const NCPropertyListValue& dictionary) {
    // Anything other than a dictionary leaves every field as it was.
    if (!dictionary.isDictionary()) return;
    for (const auto& [key, value] : dictionary.dictionary()) {
        const std::string name = NKUTF8(key);
        // A key whose value is null or of kind None is skipped with a warning, and the field keeps
        // its earlier value.
        if (!value || value->kind() == NCPropertyListValue::Kind::None) {
            NKLogLine("Warning! No key " + name + " found in currency dictionary rep");
            continue;
        }
        // Logs the key and the kind name of the value; each caller then moves on to the next key,
        // leaving the field unchanged.
        auto wrongType = [&] {
            NKLogLine("Warning: NBCurrency can't set the key " + name + " to a value of type " +
                      value->kindName());
        };
        if (key == u"identifier") {
            if (!value->isString()) {
                wrongType();
                continue;
            }
            m_identifier = value->string();
        } else if (key == u"rate") {
            if (!value->isString()) {
                wrongType();
                continue;
            }
            // A rate that cannot be used (a damaged file, or one written before rates were
            // checked) leaves the one registered before it, which the next update replaces.
            const auto rate = NKQuotedNumber::usableValue(value->string());
            // The log names the rejected text and the rate that is kept, or "none" when no rate
            // was registered before.
            if (!rate) {
                NKLogLine("Warning: invalid rate (" + NKUTF8(value->string()) +
                          ") found for currency " + NKUTF8(m_identifier) + "; kept " +
                          (m_rate.empty() ? std::string("none") : NKUTF8(m_rate)));
                continue;
            }
            // The text and the double are set together only here, after the text proved usable, so
            // both describe one rate; setRate trims the text, while the double was parsed from the
            // untrimmed text.
            setRate(value->string());
            m_rateDoubleValue = *rate;
        } else if (key == u"enabled" || key == u"favourite") {
            if (value->kind() != NCPropertyListValue::Kind::Boolean) {
                wrongType();
                continue;
            }
            if (key == u"enabled")
                m_enabled = value->boolean();
            else
                m_favourite = value->boolean();
        } else if (key == u"sourceDate") {
            // A NaN or infinite date is refused like a value of the wrong type, so the earlier
            // date (by default the distant past) stays.
            if (!value->isDate() || !std::isfinite(value->real())) {
                wrongType();
                continue;
            }
            m_sourceDate = value->real();
        } else {
            NKLogLine("Warning: NBCurrency can't set the key " + name + " cause it doesn't exist");
        }
    }
}

// All five keys are written every time, so a currency never given a date writes the distant-past
// default, and one without a rate writes an empty string.
PlistPtr NKCurrency::dictionaryRepresentation() const {
    namespace plf = PropertyListFile;
    PlistPtr dictionary = plf::dictionary();
    plf::set(dictionary.get(), "identifier", plf::string(m_identifier));
    plf::set(dictionary.get(), "enabled", plf::boolean(m_enabled));
    plf::set(dictionary.get(), "favourite", plf::boolean(m_favourite));
    plf::set(dictionary.get(), "sourceDate", plf::date(m_sourceDate));
    plf::set(dictionary.get(), "rate", plf::string(m_rate));
    return dictionary;
}

std::string NKCurrency::debugDescription() const {
    char address[32];
    // The instance address tells apart copies that share an identifier in the log.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string(address) + " \nSymbol:" + NKUTF8(m_identifier) + ", Rate:" + NKUTF8(m_rate) +
           ", Enabled:" + (m_enabled ? "1" : "0");
}

void NKCurrency::setRate(const std::u16string& rate) {
    // A line end is only reported here; the trimming below removes one at either end, but one
    // inside the text stays.
    if (rate.find_first_of(u"\r\n") != std::u16string::npos)
        NKLogLine("Warning: a newline got into the currencies rate somehow");
    // Example: u" 0.92\n" becomes "0.92"; an all-blank text becomes empty, because start meets
    // end.
    size_t start = 0, end = rate.size();
    while (start < end && isBlank(rate[start])) ++start;
    while (end > start && isBlank(rate[end - 1])) --end;
    m_rate = rate.substr(start, end - start);
}

void NKCurrency::markUnitMissing() {
    // The field is cleared directly, not through setEnabled, so the observer is not told. Dropping
    // the unit makes displayName return none and makes the rates helper skip this currency with a
    // warning.
    m_unitMissing = true;
    m_enabled = false;
    m_mutableUnit.reset();
}

void NKCurrency::setEnabled(bool enabled) {
    // Only enabling is refused; disabling a currency whose unit is missing still goes through.
    if (enabled && m_unitMissing) {
        NKLogLine("Warning: Currency " + NKUTF8(m_identifier) + " has no unit and stays disabled");
        return;
    }
    // Setting the current value does nothing and does not notify.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (m_observer) m_observer(*this, "enabled");
}

void NKCurrency::setFavourite(bool favourite) {
    if (favourite == m_favourite) return;
    m_favourite = favourite;
    if (m_observer) m_observer(*this, "favourite");
}

std::optional<std::u16string> NKCurrency::displayName() const {
    // Without a unit there is no name, even though the identifier is known.
    if (!m_mutableUnit) return std::nullopt;
    return m_mutableUnit->nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural);
}

std::u16string NKCurrency::currencySymbol() {
    // Looked up on the first call in the user's locale at that moment; a later locale change does
    // not refresh it. An empty result is cached too, so a code with no symbol is not looked up
    // again.
    if (!m_preCurrencySymbol) {
        NCCurrencySymbols symbols;
        symbols.setLocale(NKUserLocale::current().identifier);
        int format = 0;
        m_preCurrencySymbol = symbols.symbolForCurrencyCode(m_identifier, &format).value_or(u"");
    }
    return *m_preCurrencySymbol;
}

double NKCurrency::rateInCurrency(const NKCurrency& other) const {
    // Rates are units per US dollar. Example: this 0.9, other 150 gives 0.9 × (1/150) = 0.006 of
    // this currency for one unit of the other.
    if (other.m_rateDoubleValue == 0) return 0;
    return m_rateDoubleValue * (1.0 / other.m_rateDoubleValue);
}

void NKCurrencyRatesToUnitsHelper::updateUnitRatesFromCurrencies(
    const std::vector<std::shared_ptr<NKCurrency>>& currencies) {
    for (const auto& currency : currencies) {
        // Null entries in the list are skipped without a log line.
        if (!currency) continue;
        const auto& unit = currency->mutableUnit();
        if (!unit) {
            NKLogLine("Warning: Currency " + NKUTF8(currency->identifier()) +
                      " has no corresponding unit");
            continue;
        }
        // The factor is the rate itself, kept exact: an amount converts by multiplying or
        // dividing by the rate the file holds, never by a rounded reciprocal of it.
        if (!NKQuotedNumber::usableValue(currency->rate())) {
            NKLogLine("Warning: Unit for currency " + NKUTF8(currency->identifier()) +
                      " could not be updated as the rate is 0");
            continue;
        }
        // Example: rate "0.92" gives factor "1/0.92"; setFactor is called only when that text
        // differs from the unit's current factor.
        const std::u16string factor = u"1/" + currency->rate();
        if (unit->factor() != factor) unit->setFactor(factor);
    }
}
