/*
 * Reads the three service addresses and the request time-out from configuration, settings first
 * and the environment second. origin picks the key and variable of the service and passes the text
 * through normalizedOrigin. That function trims it, rejects unusable characters and schemes, adds
 * the default scheme, checks host and port, and drops trailing slashes. timeout is independent and
 * reads the same two places for a positive number of seconds.
 */
#include "NKWebServices.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "NKTextHelpers.h"
#include "Settings.h"

namespace {

// A settings string that is present but empty falls through to the environment variable; an empty
// variable counts as unset as well.
std::optional<std::string> configuredText(const char* key, const char* variable) {
    if (auto text = Settings::standard()->stringForKey(key)) {
        if (!text->empty()) return NKUTF8(*text);
    }
    if (const char* value = std::getenv(variable)) {
        if (*value) return std::string(value);
    }
    return std::nullopt;
}

std::string lowercase(std::string text) {
    // Cast to unsigned char, so bytes above 0x7F never reach tolower as negative values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<std::string> NKWebServiceConfiguration::normalizedOrigin(
    const std::string& value, const std::string& defaultScheme) {
    std::string text = value;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text.erase(0, start);
    if (text.empty()) return std::nullopt;
    // Any space or control byte inside the text, a query, a fragment or a backslash refuses it;
    // for example "host name" and "host?x" both give none.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '?' || c == '#' || c == '\\') return std::nullopt;

    const size_t separator = text.find("://");
    std::string scheme = defaultScheme;
    std::string rest = text;
    if (separator != std::string::npos) {
        scheme = lowercase(text.substr(0, separator));
        rest = text.substr(separator + 3);
    }
    if (scheme != "http" && scheme != "https") {
        NKLogLine("Warning: Service address '" + value + "' ignored: only http and https are used");
        return std::nullopt;
    }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // host[:port], then an optional path prefix.
    const std::string authority = rest.substr(0, rest.find('/'));
    const size_t colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    // An '@' would put user information before the host, so it is refused.
    if (host.empty() || host.find('@') != std::string::npos) return std::nullopt;
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        // The port must be one to five digits, nothing else.
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return scheme + "://" + rest;
}

std::optional<std::string> NKWebServiceConfiguration::origin(NKWebService service,
                                                             const std::string& defaultScheme) {
    std::optional<std::string> text;
    switch (service) {
        case NKWebService::Quotes:
            text = configuredText(kQuotesAddressKey, kQuotesAddressVariable);
            break;
        case NKWebService::Data:
            text = configuredText(kDataAddressKey, kDataAddressVariable);
            break;
        case NKWebService::Bitcoin:
            text = configuredText(kBitcoinAddressKey, kBitcoinAddressVariable);
            break;
    }
    // An unconfigured service is never normalized.
    if (!text) return std::nullopt;
    return normalizedOrigin(*text, defaultScheme);
}

NSTimeInterval NKWebServiceConfiguration::timeout(NSTimeInterval defaultTimeout) {
    // The settings file gives every value back as text ("2"), a number only where a default
    // of that type is registered.
    const std::shared_ptr<Settings> settings = Settings::standard();
    // A stored boolean is skipped. Any other stored value is read as a double, and zero, a
    // negative number, NaN or infinity fall through to the environment.
    if (auto value = settings->objectForKey(kTimeoutKey);
        value && !std::holds_alternative<bool>(*value)) {
        const double seconds = settings->doubleForKey(kTimeoutKey);
        if (std::isfinite(seconds) && seconds > 0) return seconds;
    }
    if (const char* text = std::getenv(kTimeoutVariable)) {
        double seconds = 0;
        const char* end = text + std::char_traits<char>::length(text);
        // The whole text must parse: "2.5" gives 2.5 seconds, while "20s" and " 20" are refused.
        auto [ptr, ec] = std::from_chars(text, end, seconds);
        if (ec == std::errc() && ptr == end && std::isfinite(seconds) && seconds > 0)
            return seconds;
    }
    return defaultTimeout;
}
