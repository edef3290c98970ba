/*
 * Implements the three rate sources. Each builds a request address from a base code and a list of
 * currency codes, then reads the reply into code → rate text. Address builders skip codes that are
 * not three valid UTF-8 characters, and give up when the base fails that test or the service has
 * no configured origin. Readers reject the whole reply on any malformed line or entry, and also on
 * a reply that yields no rate at all. Helpers in the anonymous namespace share the validation
 * between the sources.
 */
#include "NKCurrencyParsers.h"

#include <utf8.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "NKTextHelpers.h"
#include "NKWebServices.h"

namespace {

using json = nlohmann::json;

// Erases occurrences while scanning left to right, resuming at each erase point. For example,
// removing the quote mark from "USDJPY=X" in quotes gives USDJPY=X.
std::string removeAll(std::string text, const std::string& piece) {
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

// The 0x80 test also rejects high bytes that some locales count as alphanumeric.
bool isAsciiAlphanumeric(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isalnum(c) || c >= 0x80) return false;
    return true;
}

// Logs because an invalid base makes the whole request impossible, unlike a single bad code, which
// is merely skipped.
bool baseIsValid(const std::string& base) {
    if (NKWebText::characterCount(base) == 3 && NKWebText::isValidUTF8(base)) return true;
    NKLogLine("Warning: Base currency symbol is not valid");
    return false;
}

bool codeIsValid(const std::string& code) {
    return NKWebText::isValidUTF8(code) && NKWebText::characterCount(code) == 3;
}

}  // namespace

// The CSV quote service.

std::optional<std::string> NKYahooCurrenciesParser::baseURL() const {
    auto origin = NKWebServiceConfiguration::origin(NKWebService::Quotes, "http");
    if (!origin) return std::nullopt;
    return *origin + kPath;
}

// Builds one base+code=X pair per code, joined by '+'. Base USD with {USD, JPY, EUR} gives
// ...quotes.csv?s=USDJPY=X+USDEUR=X&f=sl1&e=.csv. The base's own pair is left out, and when no
// code remains the list is simply empty.
std::optional<std::string> NKYahooCurrenciesParser::urlWithCurrencySymbols(
    const std::vector<std::string>& codes, const std::string& baseCurrency) const {
    if (!baseIsValid(baseCurrency)) return std::nullopt;
    auto base = baseURL();
    if (!base) return std::nullopt;
    std::string pairs;
    for (const auto& code : codes) {
        if (!codeIsValid(code)) {
            NKLogLine("Warning: Currency symbol " + code + " is not valid");
            continue;
        }
        if (code == baseCurrency) continue;
        if (!pairs.empty()) pairs += '+';
        pairs += NKPercentEncode(baseCurrency) + NKPercentEncode(code) + "=X";
    }
    return *base + pairs + "&f=sl1&e=.csv";
}

std::optional<NKCurrencyRates> NKYahooCurrenciesParser::currencyKeyValuesFromData(
    const std::string& data) const {
    if (!NKWebText::isValidUTF8(data)) {
        NKLogLine("Yahoo Currencies Parser: Invalid Data Error 1");
        return std::nullopt;
    }
    NKCurrencyRates rates;
    size_t start = 0;
    // Splits on both \r and \n, so a CRLF ending yields an empty piece that is skipped. The <=
    // lets a last line with no line break still be read.
    while (start <= data.size()) {
        size_t end = data.find_first_of("\r\n", start);
        if (end == std::string::npos) end = data.size();
        const std::string line = data.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;

        const size_t comma = line.find(',');
        // Exactly one comma is allowed per line; any other count rejects the whole reply, not just
        // the line.
        if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos) {
            NKLogLine("Yahoo Currencies Parser: Invalid Data Error 1");
            return std::nullopt;
        }
        // A line of "USDJPY=X" in quotes followed by ,110.5 becomes USDJPY here. Its last three
        // letters, JPY, key the text after the comma, which is stored without being parsed.
        const std::string pair = removeAll(removeAll(line.substr(0, comma), "\""), "=X");
        if (pair.size() != 6 || !isAsciiAlphanumeric(pair)) {
            NKLogLine("Yahoo Currencies Parser: Invalid Data Error 2");
            return std::nullopt;
        }
        rates[pair.substr(3)] = line.substr(comma + 1);
    }
    // An empty or all-blank reply gives no rates and counts as unusable.
    if (rates.empty()) return std::nullopt;
    return rates;
}

// Built once on first call; C++ makes this static initialisation thread-safe.
const std::vector<std::string>& NKYahooCurrenciesParser::supportedCurrencySymbols() {
    static const std::vector<std::string> codes = {
        "USD", "JPY", "IDR", "NOK", "GBP", "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD",
        "AWG", "AZN", "BAM", "BBD", "BDT", "BGN", "BHD", "BIF", "BMD", "BND", "BOB", "BRL", "BSD",
        "BTN", "BWP", "BYR", "BZD", "CAD", "CDF", "CHF", "CLP", "CNY", "COP", "CRC", "CUP", "CVE",
        "CZK", "DJF", "DKK", "DOP", "DZD", "EGP", "ETB", "EUR", "FJD", "FKP", "GEL", "GHS", "GIP",
        "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HRK", "HTG", "HUF", "ILS", "INR", "IQD", "IRR",
        "ISK", "JMD", "JOD", "KES", "KGS", "KHR", "KMF", "KRW", "KWD", "KYD", "KZT", "LAK", "LBP",
        "LKR", "LRD", "LSL", "LTL", "LVL", "LYD", "MAD", "MDL", "MKD", "MMK", "MNT", "MOP", "MRO",
        "MUR", "MVR", "MWK", "MXN", "MYR", "MZN", "NAD", "NGN", "NIO", "NPR", "NZD", "OMR", "PAB",
        "PEN", "PGK", "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD", "RUB", "RWF", "SAR", "SBD",
        "SCR", "SDG", "SEK", "SGD", "SHP", "SLL", "SOS", "SRD", "STD", "SVC", "SYP", "SZL", "THB",
        "TJS", "TMT", "TND", "TOP", "TRY", "TTD", "TWD", "TZS", "UAH", "UGX", "UYU", "UZS", "VEF",
        "VND", "VUV", "WST", "XAF", "XCD", "XOF", "XPF", "YER", "ZAR", "ZMK"};
    return codes;
}

// The maker's data service.

std::optional<std::string> NKOrvantixCurrenciesParser::baseURL() const {
    auto origin = NKWebServiceConfiguration::origin(NKWebService::Data, "http");
    if (!origin) return std::nullopt;
    return *origin + kPath;
}

// Unlike the CSV service, the base is sent on its own and is not dropped from the list. Base USD
// with {USD, JPY} gives ...currencies.php?base=USD&currencies=USD,JPY, and with no valid code only
// base=USD is sent.
std::optional<std::string> NKOrvantixCurrenciesParser::urlWithCurrencySymbols(
    const std::vector<std::string>& codes, const std::string& baseCurrency) const {
    if (!baseIsValid(baseCurrency)) return std::nullopt;
    auto base = baseURL();
    if (!base) return std::nullopt;
    std::string address = *base + "base=" + NKPercentEncode(baseCurrency);
    bool first = true;
    for (const auto& code : codes) {
        if (!codeIsValid(code)) {
            NKLogLine("Warning: Currency symbol " + code + " is not valid");
            continue;
        }
        address += first ? "&currencies=" : ",";
        address += NKPercentEncode(code);
        first = false;
    }
    return address;
}

std::optional<NKCurrencyRates> NKOrvantixCurrenciesParser::currencyKeyValuesFromData(
    const std::string& data) const {
    // Parses without exceptions: invalid JSON comes back as a discarded value instead of throwing.
    const json reply = json::parse(data, nullptr, false);
    if (reply.is_discarded() || !reply.is_array()) {
        NKLogLine("Orvantix Currencies Parser Error 1: Invalid Data received");
        return std::nullopt;
    }
    NKCurrencyRates rates;
    // Expects an array of [code, rate] string pairs. An empty inner array is skipped, and any
    // other wrong shape rejects the whole reply.
    for (const auto& entry : reply) {
        if (entry.is_array() && entry.empty()) continue;
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() ||
            !entry[1].is_string()) {
            NKLogLine("Orvantix Currencies Parser Error 2: Invalid Data received");
            return std::nullopt;
        }
        // Quote marks inside the code string are stripped before the three-character check, so JPY
        // written with embedded quotes still reads as JPY.
        const std::string code = removeAll(entry[0].get<std::string>(), "\"");
        if (NKWebText::characterCount(code) != 3) {
            NKLogLine("Orvantix Currencies Parser Error 2: Invalid Data received");
            return std::nullopt;
        }
        rates[code] = entry[1].get<std::string>();
    }
    if (rates.empty()) return std::nullopt;
    return rates;
}

// The bitcoin rate service.

std::optional<std::string> NKBitcoinRateParser::baseURL() const {
    return NKWebServiceConfiguration::origin(NKWebService::Bitcoin, "https");
}

// The code list is ignored: only the base is asked for, and the origin is used without a fixed
// path. Base USD fills %@ to give /ticker/global/USD/.
std::optional<std::string> NKBitcoinRateParser::urlWithCurrencySymbols(
    const std::vector<std::string>&, const std::string& baseCurrency) const {
    if (!baseIsValid(baseCurrency)) return std::nullopt;
    auto base = baseURL();
    if (!base) return std::nullopt;
    std::string path = kPathFormat;
    path.replace(path.find("%@"), 2, NKPercentEncode(baseCurrency));
    return *base + path;
}

std::optional<NKCurrencyRates> NKBitcoinRateParser::currencyKeyValuesFromData(
    const std::string& data) const {
    const json reply = json::parse(data, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) {
        NKLogLine("Bitcoin Rate Parser: Invalid Data received");
        return std::nullopt;
    }
    // last may be a JSON number or a numeric string; any other form leaves price unset.
    const auto last = reply.find("last");
    std::optional<double> price;
    if (last != reply.end()) {
        if (last->is_number()) price = last->get<double>();
        if (last->is_string()) price = NKWebText::decimalValue(last->get<std::string>());
    }
    if (!price || !std::isfinite(*price) || *price <= 0) {
        NKLogLine("Bitcoin Rate Parser: No usable price received");
        return std::nullopt;
    }
    // The price is the base per bitcoin, so it is inverted to bitcoins per base unit. A price of
    // 40000 gives 0.000025, written as text by NKWebText::fixed16.
    return NKCurrencyRates{{"BTC", NKWebText::fixed16(1.0 / *price)}};
}

const std::vector<std::string>& NKBitcoinRateParser::supportedCurrencySymbols() {
    static const std::vector<std::string> codes = {"BTC"};
    return codes;
}
