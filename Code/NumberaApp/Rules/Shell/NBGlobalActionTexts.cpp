/*
 * Builds the version text, the feedback and bug-report mail bodies and their mailto addresses, and
 * the introduction video address. The bodies take their placeholders from the application identity
 * and the interface rules. The addresses pass the address, subject and body through escapeForURL,
 * which works on UTF-8 bytes.
 */
#include "NBGlobalActionTexts.h"

#include "NBInterfaceRules.h"
#include "NBTextConversion.h"
#include "NKFunctions.h"

namespace NBGlobalActionTexts {

namespace {

// Everything but the characters a URL may hold as they are is escaped, byte by byte of its
// UTF-8; "&", "=" and "?" inside the texts are escaped too, so that a text cannot end its
// own part of the query.
std::string escapeForURL(const std::u16string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte outside the plain set is split into its high and low four bits: a space becomes
    // "%20", and "é", two UTF-8 bytes, becomes "%C3%A9".
    for (unsigned char c : NBUtf8(text)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                           c == ',' || c == ';' || c == ':' || c == '@' || c == '/';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string mailURL(const std::string& address, const std::u16string& subject,
                    const std::u16string& body) {
    // The address is escaped as well; "@" and "." are in the plain set and stay as they are.
    return "mailto:" + escapeForURL(NBUtf16(address)) + "?" + "SUBJECT=" + escapeForURL(subject) +
           "&" + "BODY=" + escapeForURL(body);
}

}  // namespace

std::u16string versionText() {
    const NKApplicationIdentity identity = NKGetApplicationIdentity();
    // The third placeholder is always empty text, so the build number is followed directly by the
    // closing parenthesis.
    return NBReplacePlaceholders(u"%@ (Build %@%@)", {identity.shortVersionString.value_or(u""),
                                                      identity.version.value_or(u""), u""});
}

std::u16string feedbackMailBody() {
    return NBReplacePlaceholders(u"Feedback for Numbera %@:\n\ninsert feedback here...",
                                 {versionText()});
}

std::u16string bugReportMailBody() {
    return NBReplacePlaceholders(
        u"Hello,\n\nI seem to have found a bug!\n\nShort description\ninsert short description "
        u"of bug...\n\nConditions\ndescribe in as much detail as possible what you were doing "
        u"when the bug happened (perhaps even attach a Numbera document if relevant)...\n\n"
        u"Other Information\ninsert any other information...\n\nMy Computer\nMac OS "
        u"%@\nProcessor: %@\nNumbera %@",
        {operatingSystemVersion(), processorType(), versionText()});
}

std::string feedbackMailURL() {
    return mailURL(kFeedbackAddress, u"Numbera 2 Feedback", feedbackMailBody());
}

std::string bugReportMailURL() {
    return mailURL(kBugReportAddress, u"Numbera 2 Bug Report", bugReportMailBody());
}

std::string introductionMovieURL() {
    // The path is appended to the host constant, which already carries the scheme.
    return std::string(kWebHost) + "/numbera/videos/introduction";
}

}  // namespace NBGlobalActionTexts
