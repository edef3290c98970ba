#include "NCExpressionSubstituter.h"

#include <algorithm>
#include <bitset>

#include "NBFErrorLog.h"
#include "NBFString.h"
#include "NCIndexOffsets.h"
#include "Regex.h"

namespace {

// The scanner's delimiters around a named operator.
constexpr char16_t kOpen = 0x16;
constexpr char16_t kClose = 0x17;

std::u16string delimited(const std::u16string& name) { return kOpen + name + kClose; }

bool getOperatorReplacement(NCExpressionSubstituterOperatorType type, std::u16string* replacement,
                            uint64_t* order) {
    struct Entry {
        const char16_t* name;
        bool wrapped;
        uint64_t order;
    };
    static const Entry table[] = {
        {u"_as_percent", false, 15},
        {u"_percent_on", true, 50},
        {u"_percent_of", true, 40},
        {u"_percent_off", true, 30},
        {u"_as_percent_on", false, 2},
        {u"_as_percent_of", false, 3},
        {u"_as_percent_off", false, 1},
        {u"_as_percent_decrease_of", false, 13},
        {u"_as_percent_increase_of", false, 14},
        {u"_percent_on_what_is", true, 11},
        {u"_percent_of_what_is", true, 12},
        {u"_percent_off_what_is", true, 10},
        {u"_reverse_as_percent_on", false, 2},
        {u"_reverse_as_percent_off", false, 1},
        {u"_reverse_percent_on_what_is", true, 11},
        {u"_reverse_percent_of_what_is", true, 12},
        {u"_reverse_percent_off_what_is", true, 10},
    };
    if (type < 1 || type > 17) {
        OX_logErr_bigHeader(false, "Error!",
                            "BOOL getOperatorReplacement(NCExpressionSubstituterOperatorType, "
                            "NSString **, NSInteger *)",
                            "Code/CalvexCore/expression/NCExpressionSubstituter", 339,
                            "Unknown operator type %d", static_cast<int>(type));
        return false;
    }
    const Entry& entry = table[type - 1];
    *replacement = entry.wrapped ? delimited(entry.name) : std::u16string(entry.name);
    *order = entry.order;
    return true;
}

// Replaces [location, location + length) by the replacement and records, in stored-text
// coordinates, where the rewritten stretch came from. The `left` and `right` characters at its
// ends are context that stays outside both ranges of the mapping.
void replaceAndRecord(std::u16string& text, uint64_t location, uint64_t length,
                      const std::u16string& replacement, uint64_t left, uint64_t right,
                      std::unique_ptr<NCContiguousIndexOffsets>& offsets,
                      NCExpressionMappings& mappings) {
    int64_t storedOffset = offsets ? offsets->offsetForLocation(location) : 0;
    uint64_t replaced = replacement.size();
    text.replace(location, length, replacement);
    int64_t delta = static_cast<int64_t>(length) - static_cast<int64_t>(replaced);
    uint64_t shiftFrom = location + length - static_cast<uint64_t>(std::max<int64_t>(delta, 0));
    if (delta != 0) {
        if (!offsets) offsets = std::make_unique<NCContiguousIndexOffsets>();
        offsets->offsetBy(delta, shiftFrom);
        mappings.offsetNBFRangesBy(-delta, shiftFrom);
    }
    if (length < left + right || replaced < left + right) return;
    uint64_t storedLocation = static_cast<uint64_t>(
        std::max<int64_t>(static_cast<int64_t>(location + left) + storedOffset, 0));
    mappings.addRangeMapping({storedLocation, length - right - left},
                             {location + left, replaced - right - left});
}

// A superscript exponent is a power: s² reads as s^2 and s⁻¹ as s^-1. The foundation only
// knows a superscript as part of a unit's name (m² is named, s² is not), so without this
// m/s² would leave s² unresolved. Named squares give the same value as their power.
void rewriteSuperscriptExponents(std::u16string& text,
                                 std::unique_ptr<NCContiguousIndexOffsets>& offsets,
                                 NCExpressionMappings& mappings, bool shortcuts) {
    // Every superscript lies at or above U+00B2: the characters of most texts are passed over
    // without a call.
    constexpr char16_t kLowestSuperscript = u'\u00B2';
    size_t location = 0;
    while (location < text.size()) {
        if ((shortcuts && text[location] < kLowestSuperscript) ||
            !NCPlainOfSuperscript(text[location])) {
            ++location;
            continue;
        }
        size_t end = location;
        std::u16string exponent = u"^";
        bool hasDigit = false;
        while (end < text.size() && NCPlainOfSuperscript(text[end])) {
            char16_t plain = NCPlainOfSuperscript(text[end]);
            // A sign begins the exponent only; a later one starts a new run.
            if ((plain == u'+' || plain == u'-') && end > location) break;
            hasDigit = hasDigit || (plain != u'+' && plain != u'-');
            exponent += plain;
            ++end;
        }
        if (!hasDigit) {
            location = end;
            continue;
        }
        replaceAndRecord(text, location, end - location, exponent, 0, 0, offsets, mappings);
        location += exponent.size();
    }
}

// Whether the pattern at `at` must match an ASCII digit first: "[0-9]" not made optional,
// alone or as the first thing of a capturing group ("([0-9]+)", the line number of a
// reference). Any other form answers false.
bool digitFollows(const std::u16string& pattern, size_t at) {
    static const std::u16string digit = u"[0-9]";
    const bool grouped = at < pattern.size() && pattern[at] == u'(';
    if (grouped) ++at;
    if (pattern.compare(at, digit.size(), digit) != 0) return false;
    at += digit.size();
    auto optional = [&](size_t i) {
        return i < pattern.size() &&
               (pattern[i] == u'?' || pattern[i] == u'*' || pattern[i] == u'{');
    };
    if (!grouped) return !optional(at);
    if (at < pattern.size() && pattern[at] == u'+') ++at;
    return at < pattern.size() && pattern[at] == u')' && !optional(at + 1);
}

// The pattern's leading run of plain characters, which every match must begin with: none when
// the pattern has an alternative at its top level or opens with anything but a plain
// character (a group, a class, other flags). A quantified last character is not part of it.
// A leading "(?i)" makes the run match in any letter case. Further runs joined to it by "\s*"
// are the followers, in exact case only.
void setRequiredTextOfPattern(std::u16string pattern, std::vector<std::u16string>* required,
                              std::vector<std::u16string>* followers, bool* inAnyCase,
                              bool* digitAfter) {
    static const std::u16string caseless = u"(?i)";
    *inAnyCase = pattern.compare(0, caseless.size(), caseless) == 0;
    if (*inAnyCase) pattern.erase(0, caseless.size());
    int depth = 0;
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'\\') {
            ++i;
        } else if (inClass) {
            inClass = c != u']';
        } else if (c == u'[') {
            inClass = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u'|' && depth == 0) {
            return;
        }
    }
    static const std::u16string special = u"\\()[]{}.*+?|^$#";
    static const std::u16string anySpace = u"\\s*";
    // A plain run from `start`; false when a quantifier takes its last character, which ends
    // what every match must hold.
    auto run = [&](size_t start, size_t* end) {
        *end = start;
        while (*end < pattern.size() && pattern[*end] < 0x80 &&
               special.find(pattern[*end]) == std::u16string::npos)
            ++*end;
        if (*end < pattern.size() &&
            (pattern[*end] == u'?' || pattern[*end] == u'*' || pattern[*end] == u'{') &&
            *end > start) {
            --*end;
            return false;
        }
        return true;
    };
    size_t end = 0;
    bool whole = run(0, &end);
    if (end == 0) return;
    required->push_back(pattern.substr(0, end));
    if (*inAnyCase) {
        if (whole) *digitAfter = digitFollows(pattern, end);
        return;
    }
    while (whole && pattern.compare(end, anySpace.size(), anySpace) == 0) {
        const size_t start = end + anySpace.size();
        whole = run(start, &end);
        // A follower opening with a space could begin anywhere in the spaces before it.
        if (end == start || pattern[start] <= u' ') return;
        followers->push_back(pattern.substr(start, end - start));
    }
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// What "\s" may match: ASCII whitespace and, not to miss any, everything outside ASCII.
bool mayBeSpace(char16_t c) { return c <= u' ' || c >= 0x80; }

// Whether the required text at `at` stands after one of the characters `afterOneOf`, before
// one of `beforeOneOf`, and is followed by the followers as a match needs.
bool fitsAround(const std::u16string& text, size_t at, size_t length,
                const std::vector<std::u16string>& followers, const std::u16string& afterOneOf,
                const std::u16string& beforeOneOf) {
    if (!afterOneOf.empty() && (at == 0 || afterOneOf.find(text[at - 1]) == std::u16string::npos))
        return false;
    size_t position = at + length;
    if (!beforeOneOf.empty() &&
        (position >= text.size() || beforeOneOf.find(text[position]) == std::u16string::npos))
        return false;
    for (const std::u16string& follower : followers) {
        while (position < text.size() && mayBeSpace(text[position])) {
            // A space-like character may as well begin the follower.
            if (text.compare(position, follower.size(), follower) == 0) break;
            ++position;
        }
        if (text.compare(position, follower.size(), follower) != 0) return false;
        position += follower.size();
    }
    return true;
}

}  // namespace

// The ASCII characters a text holds, and whether it holds any other: read in one walk, they
// rule out most rules and plain mappings without a search of the text for each.
class NCExpressionSubstituter::CharactersPresent {
  public:
    explicit CharactersPresent(const std::u16string& text) { read(text); }
    void read(const std::u16string& text) {
        m_ascii[0] = m_ascii[1] = 0;
        m_other = false;
        for (char16_t c : text) {
            if (c < 0x80)
                m_ascii[c >> 6] |= uint64_t{1} << (c & 63);
            else
                m_other = true;
        }
    }
    bool holds(char16_t c) const { return c < 0x80 && ((m_ascii[c >> 6] >> (c & 63)) & 1); }
    // Whether the text may hold the part: false only when it lacks the part's first character
    // (in either letter case when so asked, where a text with other characters may fold into
    // it).
    bool mayHold(const std::u16string& part, bool inAnyCase) const {
        if (part.empty() || part[0] >= 0x80) return true;
        if (!inAnyCase) return holds(part[0]);
        const char16_t lower = asciiLower(part[0]);
        const char16_t upper = lower >= u'a' && lower <= u'z' ? lower - (u'a' - u'A') : lower;
        return m_other || holds(lower) || holds(upper);
    }

  private:
    uint64_t m_ascii[2] = {0, 0};
    bool m_other = false;
};

namespace {

// Whether the text may hold a match of the rule. In any letter case only ASCII is folded here:
// a text with other characters is always searched.
bool mayHoldMatch(const std::u16string& text, const std::vector<std::u16string>& required,
                  bool inAnyCase, const std::vector<std::u16string>& followers,
                  const std::u16string& afterOneOf, const std::u16string& beforeOneOf,
                  bool digitAfter, const NCExpressionSubstituter::CharactersPresent& present) {
    if (required.empty()) return true;
    if (std::none_of(required.begin(), required.end(),
                     [&](const std::u16string& part) { return present.mayHold(part, inAnyCase); }))
        return false;
    if (!inAnyCase) {
        for (const std::u16string& part : required) {
            for (size_t at = text.find(part); at != std::u16string::npos;
                 at = text.find(part, at + 1)) {
                if (fitsAround(text, at, part.size(), followers, afterOneOf, beforeOneOf))
                    return true;
            }
        }
        return false;
    }
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; })) return true;
    auto sameInAnyCase = [](char16_t a, char16_t b) { return asciiLower(a) == asciiLower(b); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (const std::u16string& part : required) {
        for (auto at =
                 std::search(text.begin(), text.end(), part.begin(), part.end(), sameInAnyCase);
             at != text.end();
             at = std::search(at + 1, text.end(), part.begin(), part.end(), sameInAnyCase)) {
            // "___rel_line(-1)" on a line with a reference is no "line12".
            const auto after = at + static_cast<std::ptrdiff_t>(part.size());
            if (!digitAfter || (after != text.end() && isDigit(*after))) return true;
        }
    }
    return false;
}

}  // namespace

NCExpressionSubstituter& NCExpressionSubstituter::defaultSubstituter() {
    static NCExpressionSubstituter* shared = [] {
        auto* s = new NCExpressionSubstituter();
        for (char16_t c : {u'\u00F7', u'\uFF0F', u'\u2044'})
            s->addMappingFromSpecialOperatorCharacter(c, u'/');
        for (char16_t c : {u'\u00D7', u'\u00B7', u'\uFF0A'})
            s->addMappingFromSpecialOperatorCharacter(c, u'*');
        for (char16_t c :
             {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2212', u'\uFE63', u'\uFF0D'})
            s->addMappingFromSpecialOperatorCharacter(c, u'-');
        s->addMappingFromSpecialOperatorCharacter(u'\uFF0B', u'+');

        s->addMappingFromString(u"\u221A", delimited(u"sqrt"));
        s->addMappingFromString(u">>", delimited(u"lsr"));
        s->addMappingFromString(u"<<", delimited(u"lsl"));
        s->addMappingFromString(u"|", delimited(u"_bit_or"));
        s->addMappingFromString(u"&", delimited(u"_bit_and"));
        s->addMappingFromString(u"~", delimited(u"_bit_not"));
        s->addMappingFromString(u"\u00A0", u" ");

        s->setUnitConversionOperators({u"as", u"in", u"to"});

        s->addOperatorRegex(u"%\\s*off\\s*what\\s*is", 12);
        s->addOperatorRegex(u"%\\s*on\\s*what\\s*is", 10);
        s->addOperatorRegex(u"%\\s*of\\s*what\\s*is", 11);
        s->addOperatorRegex(u"as\\s*a?\\s*(%|percentage)\\s*decrease\\s*of", 8);
        s->addOperatorRegex(u"as\\s*a?\\s*(%|percentage)\\s*increase\\s*of", 9);
        s->addOperatorRegex(u"as\\s*a?\\s*(%|percentage)\\s*off", 7);
        s->addOperatorRegex(u"as\\s*a?\\s*(%|percentage)\\s*of", 6);
        s->addOperatorRegex(u"as\\s*a?\\s*(%|percentage)\\s*on", 5);
        s->addOperatorRegex(u"%\\s*off", 4);
        s->addOperatorRegex(u"%\\s*of", 3);
        s->addOperatorRegex(u"%\\s*on", 2);
        s->addOperatorRegex(u"as\\s*a?\\s*%", 1);

        s->setLineReferenceWordString(u"line");
        return s;
    }();
    return *shared;
}

std::shared_ptr<const NCExpressionSubstituter::Mappings> NCExpressionSubstituter::mappings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mappings;
}

void NCExpressionSubstituter::changeMappings(const std::function<void(Mappings&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto changed = std::make_shared<Mappings>(*m_mappings);
    change(*changed);
    m_mappings = std::move(changed);
    m_triggers.reset();
}

void NCExpressionSubstituter::addMappingFromSpecialOperatorCharacter(char16_t character,
                                                                     char16_t standardOperator) {
    changeMappings([&](Mappings& mappings) {
        mappings.operators.emplace_back(character, standardOperator);
        mappings.lowestSpecialOperator = std::min(mappings.lowestSpecialOperator, character);
    });
}

void NCExpressionSubstituter::addMappingFromString(const std::u16string& text,
                                                   const std::u16string& replacement) {
    if (text.empty()) return;
    changeMappings([&](Mappings& mappings) { mappings.strings[text] = replacement; });
}

void NCExpressionSubstituter::addMappingFromRegex(const std::u16string& regex,
                                                  const std::u16string& replacement,
                                                  uint64_t order) {
    setMappingFromRegex(regex, replacement, order, 0, 0);
}

void NCExpressionSubstituter::setMappingFromRegex(
    const std::optional<std::u16string>& regex, const std::u16string& replacement, uint64_t order,
    uint64_t leftCutoff, uint64_t rightCutoff, int64_t rightCutoffCaptureNumber,
    NCExpressionSubstituterOperatorType operatorType) {
    RegexRule rule{
        regex,        replacement, order, leftCutoff, rightCutoff, rightCutoffCaptureNumber,
        operatorType, {},          false, {},         {},          nullptr};
    if (regex)
        setRequiredTextOfPattern(*regex, &rule.requiredTexts, &rule.requiredFollowers,
                                 &rule.requiredInAnyCase, &rule.requiredDigitAfter);
    addRule(std::move(rule));
}

void NCExpressionSubstituter::addRule(RegexRule rule) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_regexMappings.push_back(std::move(rule));
    m_orderedRegexMappings.reset();
    m_triggers.reset();
}

void NCExpressionSubstituter::removeOperatorRegexesForOperatorType(
    NCExpressionSubstituterOperatorType type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto removed = std::remove_if(m_regexMappings.begin(), m_regexMappings.end(),
                                  [&](const RegexRule& rule) { return rule.operatorType == type; });
    if (removed == m_regexMappings.end()) return;
    m_regexMappings.erase(removed, m_regexMappings.end());
    m_orderedRegexMappings.reset();
    m_triggers.reset();
}

void NCExpressionSubstituter::addOperatorRegex(const std::u16string& regex,
                                               NCExpressionSubstituterOperatorType type) {
    std::u16string replacement;
    uint64_t order = 0;
    if (!getOperatorReplacement(type, &replacement, &order)) return;
    setMappingFromRegex(regex, replacement, order, 0, 0, -1, type);
}

void NCExpressionSubstituter::setUnitConversionOperators(const std::vector<std::u16string>& words) {
    if (words.empty()) return;
    std::u16string alternatives;
    for (size_t i = 0; i < words.size(); ++i) alternatives += (i ? u"|" : u"") + words[i];
    removeOperatorRegexesForOperatorType(18);
    // "in" is also the inch, which the catalogue cannot name "in" for this very clash. It is
    // the inch where no conversion could follow: written after a number, where an operator, a
    // closing bracket, the end of the line or another conversion word comes next (2 in * 3 in,
    // 5 ft + 11 in in cm); raised to a power (in^3, in³); and after the abbreviations of square
    // and cubic (sq in). Its name stands in for it, so that the conversion rule below leaves it
    // alone. A number glued to a word (line12, x2) is no number, and an "in" glued to other
    // characters is left as it is.
    static const std::u16string kInchWord = u"in";
    if (std::find(words.begin(), words.end(), kInchWord) != words.end()) {
        const std::u16string afterNumber = u"(?<=[0-9] {1,16})(?<![\\p{L}_][0-9]{1,64} {1,16})" +
                                           kInchWord + u"(?= *(?:[-+*/^);]|$)| +(?:" +
                                           alternatives + u")(?:[) ]|$))";
        RegexRule inch{afterNumber, u"inch",     100,   0,  0,  -1,
                       18,          {kInchWord}, false, {}, {}, nullptr};
        inch.requiredAfterOneOf = u" ";
        addRule(std::move(inch));
        const std::u16string powered =
            u"(?<![\\p{L}\\p{N}_])" + kInchWord +
            u"(?=\\^|[\u2070\u00B9\u00B2\u00B3\u2074-\u2079\u207A\u207B])";
        RegexRule raised{powered, u"inch", 100, 0, 0, -1, 18, {kInchWord}, false, {}, {}, nullptr};
        // The word is in every reference word ("line") and in many others: the pattern is
        // searched for only where a power follows it.
        raised.requiredBeforeOneOf =
            u"^\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079\u207A\u207B";
        addRule(std::move(raised));
        for (const auto& [abbreviation, name] :
             {std::pair<std::u16string, std::u16string>{u"sq", u"square"}, {u"cu", u"cubic"}}) {
            const std::u16string written = abbreviation + u" " + kInchWord;
            const std::u16string wholeWords =
                u"(?<![\\p{L}\\p{N}_])" + written + u"(?![\\p{L}\\p{N}_])";
            RegexRule named{wholeWords, name + u" inch", 100,   0,  0,  -1,
                            18,         {written},       false, {}, {}, nullptr};
            addRule(std::move(named));
        }
    }
    const std::u16string pattern = u"([) ])(" + alternatives + u")([) ]|$)";
    RegexRule rule{pattern, u"$1__uc$3", 100, 1, 1, 3, 18, {}, false, {}, {}, nullptr};
    // Every match holds one of the words, when the words are plain text.
    const bool plain = std::all_of(words.begin(), words.end(), [](const std::u16string& word) {
        return !word.empty() && std::all_of(word.begin(), word.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
        });
    });
    if (plain) {
        rule.requiredTexts = words;
        rule.requiredAfterOneOf = u") ";
    }
    addRule(std::move(rule));
}

void NCExpressionSubstituter::setLineReferenceWordString(
    const std::optional<std::u16string>& word) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::optional<std::u16string> lowered;
        if (word) {
            auto text = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF16(*word));
            auto lower = NBF::Ref<NBF::String>::adopt(NBFStringLowercaseString(text.get()));
            lowered = lower->units();
        }
        if (lowered == m_lineReferenceWordString) return;
        m_lineReferenceWordString = lowered;
    }
    std::optional<std::u16string> pattern;
    if (word) pattern = u"(?i)" + *word + u"([0-9]+)";
    setMappingFromRegex(pattern, u"(___abs_line_numbered($1))", 100, 0, 0);
}

std::optional<std::u16string> NCExpressionSubstituter::lineReferenceWordString() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lineReferenceWordString;
}

std::shared_ptr<const NCExpressionSubstituter::RuleList>
NCExpressionSubstituter::orderedRegexMappings() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_orderedRegexMappings) {
        auto sorted = std::make_shared<RuleList>(m_regexMappings);
        std::stable_sort(sorted->begin(), sorted->end(),
                         [](const RegexRule& a, const RegexRule& b) { return a.order < b.order; });
        for (RegexRule& rule : *sorted)
            if (rule.regex) rule.compiled = Regex::cached(*rule.regex);
        m_orderedRegexMappings = sorted;
    }
    return m_orderedRegexMappings;
}

// The characters and pairs of characters that begin whatever a rule requires or a mapping
// replaces. An ASCII text below the lowest special operator that holds none of them matches no
// rule and no mapping, and has no superscript: it reads as it stands.
class NCExpressionSubstituter::Triggers {
  public:
    // Whether the text cannot be rewritten.
    bool ruleOut(const std::u16string& text, char16_t lowestSpecialOperator) const {
        if (m_always) return false;
        const char16_t below = std::min<char16_t>(lowestSpecialOperator, 0x80);
        char16_t previous = 0;
        for (char16_t c : text) {
            if (c >= below || m_single[c]) return false;
            if (m_pairs[pairIndex(previous, c)]) return false;
            previous = c;
        }
        return true;
    }
    // A text that begins every match (in either letter case when so asked); an empty one rules
    // nothing out, and one with other than ASCII in its first two characters is in no text
    // this rules out.
    void add(const std::u16string& part, bool inAnyCase) {
        if (part.empty()) {
            m_always = true;
            return;
        }
        if (part[0] >= 0x80 || (part.size() > 1 && part[1] >= 0x80)) return;
        for (char16_t first : casesOf(part[0], inAnyCase)) {
            if (part.size() == 1) {
                m_single.set(first);
                continue;
            }
            for (char16_t second : casesOf(part[1], inAnyCase))
                m_pairs.set(pairIndex(first, second));
        }
    }
    void addAlways() { m_always = true; }

  private:
    static size_t pairIndex(char16_t first, char16_t second) {
        return static_cast<size_t>(first & 0x7F) << 7 | (second & 0x7F);
    }
    static std::vector<char16_t> casesOf(char16_t c, bool inAnyCase) {
        const char16_t lower = asciiLower(c);
        if (!inAnyCase || lower < u'a' || lower > u'z') return {c};
        return {lower, static_cast<char16_t>(lower - (u'a' - u'A'))};
    }

    bool m_always = false;
    std::bitset<128> m_single;
    std::bitset<128 * 128> m_pairs;
};

std::shared_ptr<const NCExpressionSubstituter::Triggers> NCExpressionSubstituter::triggers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_triggers) return m_triggers;
    }
    std::shared_ptr<const RuleList> rules = orderedRegexMappings();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto triggers = std::make_shared<Triggers>();
    for (const RegexRule& rule : *rules) {
        // A rule without a pattern rewrites nothing.
        if (!rule.compiled) continue;
        if (rule.requiredTexts.empty()) triggers->addAlways();
        for (const std::u16string& part : rule.requiredTexts)
            triggers->add(part, rule.requiredInAnyCase);
    }
    for (const auto& [search, replacement] : m_mappings->strings) triggers->add(search, false);
    // Kept only while made from the rules in use: rules changed meanwhile make them again.
    if (m_orderedRegexMappings == rules) m_triggers = triggers;
    return triggers;
}

bool NCExpressionSubstituter::applyRegexRule(const RegexRule& rule, std::u16string& text,
                                             std::unique_ptr<NCContiguousIndexOffsets>& offsets,
                                             NCExpressionMappings& mappings,
                                             const CharactersPresent* present) const {
    const std::shared_ptr<Regex>& regex = rule.compiled;
    if (!regex) return false;
    if (present && !mayHoldMatch(text, rule.requiredTexts, rule.requiredInAnyCase,
                                 rule.requiredFollowers, rule.requiredAfterOneOf,
                                 rule.requiredBeforeOneOf, rule.requiredDigitAfter, *present))
        return false;
    bool rewrote = false;
    uint64_t from = 0;
    while (auto match = regex->firstMatch(text, from)) {
        uint64_t location = match->range.location;
        uint64_t length = match->range.length;
        if (length == 0) {  // an empty match replaces nothing; look further on
            from = location + 1;
            continue;
        }
        uint64_t right = rule.rightCutoff;
        if (rule.rightCaptureNumber > 0) {
            size_t capture = static_cast<size_t>(rule.rightCaptureNumber);
            if (capture > match->groups.size() || !match->groups[capture - 1] ||
                match->groups[capture - 1]->length == 0)
                right = 0;
        }
        std::u16string replacement = match->expand(text, rule.replacement);
        uint64_t replaced = replacement.size();
        replaceAndRecord(text, location, length, replacement, rule.leftCutoff, right, offsets,
                         mappings);
        rewrote = true;
        // Go on after what was rewritten (its right context may begin the next match), so a
        // replacement that matches its own pattern cannot loop.
        from = std::max(location + replaced - right, location + 1);
    }
    return rewrote;
}

NCExpressionMappings NCExpressionSubstituter::applySubstitutionsToMutableString(
    std::u16string& text) {
    return apply(text, true);
}

bool NCExpressionSubstituter::leavesAsItIs(const std::u16string& text) {
    return leavesAsItIs(text, *mappings());
}

bool NCExpressionSubstituter::leavesAsItIs(const std::u16string& text, const Mappings& mappings) {
    return triggers()->ruleOut(text, mappings.lowestSpecialOperator);
}

NCExpressionMappings NCExpressionSubstituter::applySubstitutionsWithoutShortcuts(
    std::u16string& text) {
    return apply(text, false);
}

NCExpressionMappings NCExpressionSubstituter::apply(std::u16string& text, bool shortcuts) {
    NCExpressionMappings mappings;
    // The mappings of one moment, whatever another thread adds meanwhile.
    const std::shared_ptr<const Mappings> held = this->mappings();
    const Mappings& own = *held;
    if (!shortcuts) {
        for (auto [special, standard] : own.operators)
            std::replace(text.begin(), text.end(), special, standard);
    } else if (!own.operators.empty()) {
        // One walk doing what a replacement per mapping in turn does, character by character.
        for (char16_t& c : text) {
            if (c < own.lowestSpecialOperator) continue;
            for (auto [special, standard] : own.operators)
                if (c == special) c = standard;
        }
    }

    // Most lines of a document hold nothing any rule or mapping begins with.
    if (shortcuts && leavesAsItIs(text, own)) return mappings;

    std::unique_ptr<NCContiguousIndexOffsets> offsets;
    std::shared_ptr<const RuleList> rules = orderedRegexMappings();
    // Read again after each rewriting, which may bring in characters.
    std::optional<CharactersPresent> present;
    if (shortcuts) present.emplace(text);
    for (const RegexRule& rule : *rules)
        if (applyRegexRule(rule, text, offsets, mappings, present ? &*present : nullptr) && present)
            present->read(text);

    for (const auto& [search, replacement] : own.strings) {
        if (present && !present->mayHold(search, false)) continue;
        size_t location = 0;
        bool rewrote = false;
        while ((location = text.find(search, location)) != std::u16string::npos) {
            replaceAndRecord(text, location, search.size(), replacement, 0, 0, offsets, mappings);
            location += replacement.size();
            rewrote = true;
        }
        if (rewrote && present) present->read(text);
    }
    rewriteSuperscriptExponents(text, offsets, mappings, shortcuts);
    return mappings;
}

char16_t NCPlainOfSuperscript(char16_t c) {
    switch (c) {
        case u'\u2070':
            return u'0';
        case u'\u00B9':
            return u'1';
        case u'\u00B2':
            return u'2';
        case u'\u00B3':
            return u'3';
        case u'\u207A':
            return u'+';
        case u'\u207B':
            return u'-';
        default:
            if (c >= u'\u2074' && c <= u'\u2079')
                return static_cast<char16_t>(u'4' + (c - u'\u2074'));
            return 0;
    }
}
