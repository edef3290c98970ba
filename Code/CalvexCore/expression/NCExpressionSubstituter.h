// Rewrites a line's stored text into the string the foundation evaluates: look-alike operator
// characters become ASCII operators, symbols and percentage phrases become named operators,
// conversion words become the conversion operator and "line12" a line reference. Records
// where every length-changing rewrite came from.
#ifndef NUMBERA_CORE_NC_EXPRESSION_SUBSTITUTER_H
#define NUMBERA_CORE_NC_EXPRESSION_SUBSTITUTER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NCExpressionMappings.h"

typedef int64_t NCExpressionSubstituterOperatorType;

// The ASCII digit or sign a superscript character stands for; 0 for any other character.
char16_t NCPlainOfSuperscript(char16_t c);

class NCExpressionSubstituter {
  public:
    // The shared substituter with the standard rules.
    static NCExpressionSubstituter& defaultSubstituter();

    void addMappingFromSpecialOperatorCharacter(char16_t character, char16_t standardOperator);
    void addMappingFromString(const std::u16string& text, const std::u16string& replacement);
    void addMappingFromRegex(const std::u16string& regex, const std::u16string& replacement,
                             uint64_t order = 100);
    // A capture number of -1 names no right-context capture.
    void setMappingFromRegex(const std::optional<std::u16string>& regex,
                             const std::u16string& replacement, uint64_t order, uint64_t leftCutoff,
                             uint64_t rightCutoff, int64_t rightCutoffCaptureNumber = -1,
                             NCExpressionSubstituterOperatorType operatorType = 0);
    void removeOperatorRegexesForOperatorType(NCExpressionSubstituterOperatorType type);
    // Types 1 to 17 take their replacement and order from the operator table; others add nothing.
    void addOperatorRegex(const std::u16string& regex, NCExpressionSubstituterOperatorType type);
    void setUnitConversionOperators(const std::vector<std::u16string>& words);
    void setLineReferenceWordString(const std::optional<std::u16string>& word);
    std::optional<std::u16string> lineReferenceWordString() const;

    // Rewrites the text in place.
    NCExpressionMappings applySubstitutionsToMutableString(std::u16string& text);
    // True only when the text holds nothing any rule or mapping begins with: rewriting it
    // would leave it as it is and map nothing. False tells nothing.
    bool leavesAsItIs(const std::u16string& text);
    // The same rewriting the plain way: every rule searched in every text and every character
    // looked up, without the shortcuts that skip what cannot match. For checking them.
    NCExpressionMappings applySubstitutionsWithoutShortcuts(std::u16string& text);

    // The characters a text holds, which the shortcuts read.
    class CharactersPresent;

  private:
    struct RegexRule {
        std::optional<std::u16string> regex;
        std::u16string replacement;
        uint64_t order;
        uint64_t leftCutoff;
        uint64_t rightCutoff;
        int64_t rightCaptureNumber;
        NCExpressionSubstituterOperatorType operatorType;
        // Every match contains one of these (in any letter case when so marked); a text with
        // none is not searched. None: always search.
        std::vector<std::u16string> requiredTexts;
        bool requiredInAnyCase = false;
        // With one required text in exact case: plain texts that follow it in order in every
        // match, each after any whitespace.
        std::vector<std::u16string> requiredFollowers;
        // When not empty: one of these characters stands just before the required text.
        std::u16string requiredAfterOneOf;
        // Compiled when the rules are ordered; none for an invalid pattern.
        std::shared_ptr<class Regex> compiled;
        // With a required text in any letter case: an ASCII digit follows it in every match.
        bool requiredDigitAfter = false;
        // When not empty, with a required text in exact case: one of these characters stands
        // just after the required text in every match.
        std::u16string requiredBeforeOneOf;
    };
    using RuleList = std::vector<RegexRule>;

    // What every rewriting needs in a text, read from the rules and mappings: a text holding
    // none of it is left as it is without a look at each rule.
    class Triggers;

    void addRule(RegexRule rule);
    std::shared_ptr<const RuleList> orderedRegexMappings();
    std::shared_ptr<const Triggers> triggers();
    NCExpressionMappings apply(std::u16string& text, bool shortcuts);
    // Answers whether it rewrote anything. Without the text's characters, searches every text.
    bool applyRegexRule(const RegexRule& rule, std::u16string& text,
                        std::unique_ptr<class NCContiguousIndexOffsets>& offsets,
                        NCExpressionMappings& mappings, const CharactersPresent* present) const;

    // The character and string mappings. Never changed once shared: a change makes new ones,
    // so that a rewriting on another thread reads the ones it took whole.
    struct Mappings {
        std::vector<std::pair<char16_t, char16_t>> operators;
        // The lowest character any operator mapping replaces: the many characters below it
        // are left alone without a look at the mappings.
        char16_t lowestSpecialOperator = 0xFFFF;
        std::map<std::u16string, std::u16string> strings;
    };
    std::shared_ptr<const Mappings> mappings() const;
    // Changes a copy of the mappings and shares it.
    void changeMappings(const std::function<void(Mappings&)>& change);
    bool leavesAsItIs(const std::u16string& text, const Mappings& mappings);

    RuleList m_regexMappings;
    std::shared_ptr<const Mappings> m_mappings = std::make_shared<const Mappings>();
    std::shared_ptr<const RuleList> m_orderedRegexMappings;
    std::shared_ptr<const Triggers> m_triggers;
    mutable std::mutex m_mutex;
    std::optional<std::u16string> m_lineReferenceWordString;
};

#endif
