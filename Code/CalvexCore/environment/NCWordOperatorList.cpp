/*
 * Builds the standard word operators from a table, one row per word giving where its operands
 * stand, a substitution template, a precedence, options and conditions, and wraps the resulting
 * foundation list in a shared NCWordOperatorList. Further operators are added one at a time with
 * addWordOperator, and sharedList hands back whatever list the current environment holds.
 */
#include "NCWordOperatorList.h"

#include "NCEnvironment.h"
#include "NCWordOperator.h"

std::shared_ptr<NCWordOperatorList> NCWordOperatorList::sharedList() {
    auto environment = NCEnvironment::current();
    // Null when no environment is current.
    return environment ? environment->wordOperators() : nullptr;
}

void NCWordOperatorList::addWordOperator(const NCWordOperator& wordOperator) {
    // A default-constructed list has no foundation list, so the addition is silently skipped.
    if (m_nbfWordOperatorList)
        NBFWordOperatorListAddWordOperator(m_nbfWordOperatorList, wordOperator.nbfWordOperator());
}

std::shared_ptr<NCWordOperatorList> NCWordOperatorList::listWithStandardWordOperators() {
    // One row per standard word; each field goes straight to the foundation create call and the
    // condition setters below.
    struct Row {
        const char* word;
        NBFWordOperatorArgumentType argumentType;
        const char* templateText;
        int32_t precedence;
        uint32_t options;
        bool conditional;  // pre 9, 0; post 0, 1; arguments 30
        uint32_t argumentConditions;
    };
    constexpr NBFWordOperatorArgumentType prefix = kNBFWordOperatorArgumentTypePrefix;
    constexpr NBFWordOperatorArgumentType postfix = kNBFWordOperatorArgumentTypePostfix;
    constexpr NBFWordOperatorArgumentType infix = kNBFWordOperatorArgumentTypeInfix;
    // ";" separates function arguments in the templates of the shifts and bitwise words.
    static const Row rows[] = {
        {"from", infix, "(${2})-(${1})", 2, 1, true, 30},
        {"into", infix, "${2}/${1}", 7, 1, true, 30},
        {"x", infix, "(${2})*(${1})", 6, 21, false, 31},
        {"per", infix, "${1}/${2}", 7, 16, false, 31},
        // 3/4 of 8 L: a written fraction takes that fraction of the amount.
        {"of", infix, "(${1})*(${2})", 6, 20, false, 63},
        {"_as_percent", postfix, "(${1}*100)%", 2, 1, false, 0},
        {"_as_percent_of", infix, "(${1}/${2}*100)%", 8, 1, false, 0},
        {"_as_percent_off", infix, "(100-(${1})/${2}*100)%", 8, 1, false, 0},
        {"_as_percent_on", infix, "((${1}/${2}-1)*100)%", 8, 1, false, 0},
        {"_percent_of", infix, "((${1})%*${2})", 8, 1, false, 0},
        {"_percent_off_what_is", infix, "(${2}/(1-(${1})%))", 8, 1, false, 0},
        {"_percent_on_what_is", infix, "(${2}/((${1})%+1))", 8, 1, false, 0},
        {"_percent_of_what_is", infix, "(${2}/(${1}%))", 8, 1, false, 0},
        {"_percent_off", infix, "(${2}*(1 - (${1})%))", 8, 1, false, 0},
        {"_percent_on", infix, "(${2}*(1 + (${1})%))", 8, 1, false, 0},
        {"_as_percent_increase_of", infix, "((${1}/(${2})-1)*100)%", 8, 1, false, 0},
        {"_as_percent_decrease_of", infix, "((1-(${1})/${2})*100)%", 8, 1, false, 0},
        {"_reverse_as_percent_off", infix, "(100-(${2})/${1}*100)%", 8, 1, false, 0},
        {"_reverse_as_percent_on", infix, "((${2}/${1}-1)*100)%", 8, 1, false, 0},
        {"_reverse_percent_off_what_is", infix, "(${1}/(1-(${2})%))", 8, 1, false, 0},
        {"_reverse_percent_on_what_is", infix, "(${1}/((${2})%+1))", 8, 1, false, 0},
        {"_reverse_percent_of_what_is", infix, "(${1}/${2}*100)", 8, 1, false, 0},
        {"mod", infix, "(${1})__mod(${2})", 2, 1, true, 30},
        {"lsl", infix, "_lsl(${1};${2})", 2, 0, true, 30},
        {"lsr", infix, "_lsr(${1};${2})", 2, 0, true, 30},
        {"_bit_or", infix, "_bitwise_or(${1};${2})", 2, 0, true, 30},
        {"_bit_and", infix, "_bitwise_and(${1};${2})", 2, 0, true, 30},
        {"xor", infix, "_bitwise_xor(${1};${2})", 2, 0, true, 30},
        {"_bit_not", prefix, "_bitwise_not(${1})", 2, 0, false, 0},
    };
    NBFWordOperatorListRef list = NBFWordOperatorListCreate();
    for (const Row& row : rows) {
        // The template is filled with the operands in place of ${1} and ${2}: "4 into 12" gives
        // 12/4, which is 3, and "20 _percent_off 50" gives (50*(1 - (20)%)), which is 40 when 20%
        // reads as 0.2.
        NBFWordOperatorRef wordOperator = NBFWordOperatorCreateASCII(
            row.word, row.argumentType, row.templateText, row.precedence, row.options);
        // Only rows flagged conditional get the pre- and post-conditions; the other rows get
        // neither.
        if (row.conditional) {
            NBFWordOperatorSetPreConditions(wordOperator, 9, 0);
            NBFWordOperatorSetPostConditions(wordOperator, 0, 1);
        }
        // A zero in the table means no argument conditions are set for that word, as for the
        // percentage phrases and _bit_not.
        if (row.argumentConditions)
            NBFWordOperatorSetArgumentConditions(wordOperator, row.argumentConditions);
        NBFWordOperatorListAddWordOperator(list, wordOperator);
        // The create call's reference ends once the operator is in the list.
        NBFWordOperatorRelease(wordOperator);
    }
    auto wrapped = std::make_shared<NCWordOperatorList>(list);
    // The wrapper's constructor retains the list, so dropping the create reference leaves the
    // wrapper as its holder.
    NBFWordOperatorListRelease(list);
    // Each call builds a new list; nothing is cached between calls.
    return wrapped;
}
