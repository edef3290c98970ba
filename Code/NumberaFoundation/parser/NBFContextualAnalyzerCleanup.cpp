// The analyser's clean-up passes: lonely numbers, units, word operators and factorials. Each
// walks a group's children once; where a rule looks left or right past nodes it may skip, the
// positions it would stop at are kept up to date or computed beforehand, so a pass costs time in
// proportion to the line whatever it holds.
#include <algorithm>

#include "NBFContextualAnalyzerInternal.h"
#include "NBFUnitContainer.h"

using namespace NBF::analysis;

namespace {

// True only for an operator node with exactly this subtype.
bool isOperatorOfSubType(NBFEPExpressionTreeNodeRef node, NBFTokenSubType subType) {
    return typeOf(node) == kNBFTokenTypeOperator && subTypeOf(node) == subType;
}

bool isWordOperator(NBFEPExpressionTreeNodeRef node) {
    return isOperatorOfSubType(node, kNBFTokenSubTypeWordOperator);
}

NBFWordOperatorArgumentType wordOperatorArgumentType(NBFEPExpressionTreeNodeRef node) {
    return NBFWordOperatorGetArgumentType(NBFExpressionTreeNodeGetWordOperator(node));
}

bool isWordOrComment(NBFEPExpressionTreeNodeRef node) {
    token_type type = typeOf(node);
    return type == kNBFTokenTypeWord || type == kNBFTokenTypeComment;
}

// True if the node's own unit container can be a prefix unit, or if any candidate of its ambiguous
// unit can be.
bool canBePrefixUnit(NBFEPExpressionTreeNodeRef node) {
    if (NBFUnitContainerCanBePrefixUnit(NBFExpressionTreeNodeGetUnitContainer(node))) return true;
    for (NBFUnitContainerRef unit :
         NBFAmbiguousUnitGetUnits(NBFExpressionTreeNodeGetAmbiguousUnit(node)))
        if (NBFUnitContainerCanBePrefixUnit(unit)) return true;
    return false;
}

bool isUnitNode(NBFEPExpressionTreeNodeRef node) { return typeOf(node) == kNBFTokenTypeUnit; }

// --- Lonely numbers ---

void demoteLonelyNumbers(NBFEPExpressionTreeNodeRef group) {
    NBFEPExpressionTreeNodeRef previous = nullptr;
    bool binaryOperator = false, percentLike = false;
    bool lastValueWasNumber = false, wordSeen = false;
    auto clearAll = [&] {
        previous = nullptr;
        binaryOperator = percentLike = lastValueWasNumber = wordSeen = false;
    };
    for (NBFEPExpressionTreeNodeRef child : NBFExpressionTreeNodeGetChildren(group)) {
        switch (typeOf(child)) {
            case kNBFTokenTypeNumber:
            case kNBFTokenTypeVariable: {
                bool isNumber = typeOf(child) == kNBFTokenTypeNumber;
                bool numberThenVariable = lastValueWasNumber && !isNumber;  // 2x
                // Clearing the mutable flag keeps later passes from giving the demoted node
                // another kind.
                if (previous && !binaryOperator && !percentLike && !numberThenVariable &&
                    NBFExpressionTreeNodeIsMutable(previous)) {
                    makePlainWord(previous);
                    NBFExpressionTreeNodeSetIsMutable(previous, false);
                }
                previous = child;
                binaryOperator = percentLike = wordSeen = false;
                lastValueWasNumber = isNumber;
                break;
            }
            // A group, statement separator or equals sign starts a fresh run, so values on either
            // side of it are never compared.
            case kNBFTokenTypeGroup:
            case kNBFTokenTypeStatementSeparator:
            case kNBFTokenTypeEquals:
                clearAll();
                break;
            case kNBFTokenTypeWord:
                wordSeen = true;
                break;
            case kNBFTokenTypeUnit:
                // A unit that follows a value with no word in between claims that value, so the
                // value cannot be demoted later. After a word, the unit does not claim it.
                if (!wordSeen) {
                    previous = nullptr;  // the unit belongs to it
                    lastValueWasNumber = false;
                }
                break;
            case kNBFTokenTypeOperator:
            case kNBFTokenTypeFunction: {
                NBFTokenSubType subType = subTypeOf(child);
                // A function joins the values on either side of it, just as a binary operator
                // does.
                if (typeOf(child) == kNBFTokenTypeFunction) {
                    binaryOperator = true;
                } else if (subType == kNBFTokenSubTypePercent ||
                           (subType == kNBFTokenSubTypeWordOperator &&
                            wordOperatorArgumentType(child) ==
                                kNBFWordOperatorArgumentTypePostfix)) {
                    percentLike = true;
                } else if (subType != kNBFTokenSubTypeUnaryPlus &&
                           subType != kNBFTokenSubTypeUnaryMinus) {
                    binaryOperator = true;
                }
                // Operators and functions clear only these two flags. A pending previous value
                // stays, but the flags set above protect it.
                lastValueWasNumber = wordSeen = false;
                break;
            }
            default:
                break;
        }
    }
}

// --- Units ---

// Words, whitespace, comments and markers are passed over when looking for the node that
// decides a unit's place.
bool isInsignificant(NBFEPExpressionTreeNodeRef node) {
    return isWhitespaceOrMarker(node) || isWordOrComment(node);
}

// For each mutable unit, chooses prefix unit, unit after value or standalone unit, and makes it a
// plain word when none of these fits. valueMayStart holds at the start and after a non-percent
// operator until a value appears. operatorBefore holds at the start and after a non-percent
// operator. valueJustSeen holds after a value or unit until a word or non-percent operator.
// Examples: "$ 5" gives a prefix unit, "5 kg" a unit after a value, and a lone "kg" a standalone
// unit.
void placeUnits(NBFEPExpressionTreeNodeRef group) {
    const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(group);
    const int32_t count = static_cast<int32_t>(children.size());
    // Only units are placed; most groups hold none.
    if (std::none_of(children.begin(), children.end(), isUnitNode)) return;
    // Looking right, nodes are still as they were: only the current node changes.
    std::vector<int32_t> nextSignificant(static_cast<size_t>(count) + 1, count);
    // Filled from the right. Entry i is i itself when the child is significant, otherwise entry
    // i+1; count means nothing significant follows. Example: [unit, whitespace, word, 5] gives 0,
    // 3, 3, 3. Lookups use i+1 so a unit never finds itself.
    for (int32_t i = count - 1; i >= 0; --i)
        nextSignificant[static_cast<size_t>(i)] = isInsignificant(children[static_cast<size_t>(i)])
                                                      ? nextSignificant[static_cast<size_t>(i) + 1]
                                                      : i;
    // Positions outside the children give null, which is how previousSignificant -1 and a next
    // position equal to count read as no node.
    auto nodeAt = [&](int32_t i) {
        return i >= 0 && i < count ? children[static_cast<size_t>(i)] : nullptr;
    };
    // Whether the units from the first child on end at an operator or at the end of the line.
    auto leadingUnitsEndAtOperator = [&] {
        int32_t i = 0;
        while (i < count && (isInsignificant(nodeAt(i)) || typeOf(nodeAt(i)) == kNBFTokenTypeUnit))
            ++i;
        return i == count || typeOf(nodeAt(i)) == kNBFTokenTypeOperator;
    };
    // A group of exactly bracket, unit, bracket lets its unit stand free.
    const bool bracketUnitBracket = count == 3 && typeOf(nodeAt(0)) == kNBFTokenTypeBracket &&
                                    typeOf(nodeAt(1)) == kNBFTokenTypeUnit &&
                                    typeOf(nodeAt(2)) == kNBFTokenTypeBracket;
    // Euro notes €50, Yen for trip ¥50,000: a unit that a further word of the label follows,
    // past whitespace and other units, names no unit of the calculation but is a word of the
    // label. Only while nothing but the label stands before it, so that a label never changes
    // the answer and the units of the calculation keep their places.
    std::vector<bool> wordFollows(static_cast<size_t>(count) + 1, false);
    // True at i when the child is a word, or is whitespace, a marker or a unit with a word
    // somewhere after it. Example: for [€ unit, whitespace, notes word], entries 0 to 2 are all
    // true, so the € unit is followed by a word.
    for (int32_t i = count - 1; i >= 0; --i) {
        NBFEPExpressionTreeNodeRef next = children[static_cast<size_t>(i)];
        wordFollows[static_cast<size_t>(i)] = typeOf(next) == kNBFTokenTypeWord ||
                                              ((isWhitespaceOrMarker(next) || isUnitNode(next)) &&
                                               wordFollows[static_cast<size_t>(i) + 1]);
    }
    // Stays true until the first significant child. A unit demoted as a label word skips the rest
    // of the loop, so it neither clears this flag nor becomes previousSignificant.
    bool labelSoFar = true;

    bool valueMayStart = true, operatorBefore = true, valueJustSeen = false;
    int32_t previousSignificant = -1;
    for (int32_t i = 0; i < count; ++i) {
        NBFEPExpressionTreeNodeRef child = nodeAt(i);
        token_type type = typeOf(child);
        if (type == kNBFTokenTypeUnit && labelSoFar && NBFExpressionTreeNodeIsMutable(child) &&
            wordFollows[static_cast<size_t>(i) + 1]) {
            makePlainWord(child);
            continue;
        }
        if (!isInsignificant(child)) labelSoFar = false;
        if (type == kNBFTokenTypeUnit) {
            NBFEPExpressionTreeNodeRef next = nodeAt(nextSignificant[static_cast<size_t>(i) + 1]);
            // An immutable unit keeps its kind but still updates the state below, so the nodes
            // after it are placed as if it were a unit.
            if (NBFExpressionTreeNodeIsMutable(child)) {
                bool nextIsValueOrUnit =
                    typeOf(next) == kNBFTokenTypeNumber || typeOf(next) == kNBFTokenTypeUnit;
                bool prefixCapable = canBePrefixUnit(child);
                // Only a first child can be leading-free: it passes when the run of units and
                // insignificant nodes from the start ends at an operator or at the end of the
                // group.
                bool leadingFree = i == 0 && leadingUnitsEndAtOperator();
                bool standsFree = typeOf(next) == kNBFTokenTypeOperator || isGroup(next) ||
                                  typeOf(nodeAt(previousSignificant)) == kNBFTokenTypeOperator ||
                                  i == count - 1 || bracketUnitBracket ||
                                  (typeOf(next) == kNBFTokenTypeBracket &&
                                   subTypeOf(next) == kNBFTokenSubTypeRightBracket) ||
                                  leadingFree;
                NBFTokenSubType place = kNBFTokenSubTypeNone;
                // Prefix placement is checked first. A prefix-capable unit just after an operator
                // and before a number is therefore a prefix, even though it might also stand free.
                if (valueMayStart && nextIsValueOrUnit && prefixCapable) {
                    place = kNBFTokenSubTypePrefixUnit;
                } else if (valueJustSeen) {
                    place = kNBFTokenSubTypeUnitAfterValue;
                } else if (operatorBefore && standsFree &&
                           (leadingFree || !(prefixCapable && nextIsValueOrUnit))) {
                    place = kNBFTokenSubTypeStandaloneUnit;
                }
                if (place != kNBFTokenSubTypeNone) {
                    NBFExpressionTreeNodeSetTokenSubType(child, place);
                } else {
                    makePlainWord(child);
                }
            }
            valueJustSeen = true;
            operatorBefore = false;
        } else if (NBFContextualAnalyzerNodeIsNumeric(child)) {
            valueJustSeen = true;
            valueMayStart = operatorBefore = false;
        } else if (type == kNBFTokenTypeWord) {
            valueJustSeen = false;
        } else if (type == kNBFTokenTypeOperator) {
            // A percent clears operatorBefore but leaves valueJustSeen as it was, so in "5 % kg"
            // the unit is still placed after a value.
            if (subTypeOf(child) == kNBFTokenSubTypePercent) {
                operatorBefore = false;
            } else {
                valueMayStart = operatorBefore = true;
                valueJustSeen = false;
            }
        }
        // Updated after the child is handled, so while child i is examined this still points to an
        // earlier significant node.
        if (!isInsignificant(child)) previousSignificant = i;
    }
}

// --- Word operators and operators with options ---

// How a node counts while looking for an operator's argument.
enum class Passage { Whitespace, Word, Sign, PrefixWordOperator, Other };

// The tests are checked in this order: whitespace or marker first, then word or comment, then
// binary plus or minus, then prefix word operator. Unary signs and every other node fall to Other.
Passage passageOf(NBFEPExpressionTreeNodeRef node) {
    if (isWhitespaceOrMarker(node)) return Passage::Whitespace;
    if (isWordOrComment(node)) return Passage::Word;
    if (isOperatorOfSubType(node, kNBFTokenSubTypePlus) ||
        isOperatorOfSubType(node, kNBFTokenSubTypeMinus))
        return Passage::Sign;
    if (isWordOperator(node) &&
        wordOperatorArgumentType(node) == kNBFWordOperatorArgumentTypePrefix)
        return Passage::PrefixWordOperator;
    return Passage::Other;
}

typedef bool (*ArgumentTest)(NBFEPExpressionTreeNodeRef node);

// Answers, in constant time per call, where a walk from an operator to the left or to the right
// stops, given its options. Left walks use m_last, the last position of each passage already
// passed, because nodes to the left may since have been demoted to words. Right walks use m_next,
// built once from the unchanged children, because only the current node changes during the scan.
class ArgumentChecker {
  public:
    // Example: passages [Other, Whitespace, Word] give m_next[Other] = 0, 3, 3, 3;
    // m_next[Whitespace] = 1, 1, 3, 3; m_next[Word] = 2, 2, 2, 3.
    explicit ArgumentChecker(const NBFEPExpressionTreeNodeVector& children)
        : m_children(children), m_count(static_cast<int32_t>(children.size())) {
        // First position at or after i of each passage, from the right.
        for (auto& next : m_next) next.assign(static_cast<size_t>(m_count) + 1, m_count);
        for (int32_t i = m_count - 1; i >= 0; --i) {
            for (auto& next : m_next) next[index(i)] = next[index(i) + 1];
            m_next[kind(passageOf(m_children[index(i)]))][index(i)] = i;
        }
    }

    // After the node at position has taken its final kind.
    void passed(int32_t position) {
        m_last[kind(passageOf(m_children[index(position)]))] = position;
    }

    // The stop is the nearest earlier node that halts the walk. Other, signs and prefix word
    // operators always halt it; whitespace halts it only with NoWhitespace; words halt it unless
    // SkipWords. Example: [5, whitespace, op] stops at the 5 and tests it, but with NoWhitespace
    // it stops at the whitespace and fails.
    bool left(int32_t position, uint32_t options, ArgumentTest test) const {
        int32_t stop = m_last[kind(Passage::Other)];
        stop = std::max(stop, m_last[kind(Passage::Sign)]);
        stop = std::max(stop, m_last[kind(Passage::PrefixWordOperator)]);
        if (options & kNBFOperatorOptionNoWhitespace)
            stop = std::max(stop, m_last[kind(Passage::Whitespace)]);
        if (!(options & kNBFOperatorOptionSkipWords))
            stop = std::max(stop, m_last[kind(Passage::Word)]);
        if (stop < 0 || stop >= position) return false;
        return passageIsTested(stop) && test(m_children[index(stop)]);
    }

    // On the right, prefix word operators never halt the walk, and signs halt it unless
    // SkipSignBeforeRight is set. An operator in the last position passes only when
    // RightMayBeMissing is set.
    bool right(int32_t position, uint32_t options, ArgumentTest test) const {
        const bool mayBeMissing = options & kNBFOperatorOptionRightMayBeMissing;
        if (position == m_count - 1) return mayBeMissing;
        size_t from = index(position) + 1;
        int32_t stop = m_next[kind(Passage::Other)][from];
        if (options & kNBFOperatorOptionNoWhitespace)
            stop = std::min(stop, m_next[kind(Passage::Whitespace)][from]);
        if (!(options & kNBFOperatorOptionSkipWords))
            stop = std::min(stop, m_next[kind(Passage::Word)][from]);
        if (!(options & kNBFOperatorOptionSkipSignBeforeRight))
            stop = std::min(stop, m_next[kind(Passage::Sign)][from]);
        // No halting node remains before the end of the group; the argument may be absent only
        // when the group ends in whitespace or a sign.
        if (stop == m_count) {
            // The line ended after passed nodes: only whitespace or a sign may end it.
            Passage last = passageOf(m_children[index(m_count - 1)]);
            return mayBeMissing && (last == Passage::Whitespace || last == Passage::Sign);
        }
        return passageIsTested(stop) && test(m_children[index(stop)]);
    }

  private:
    static size_t index(int32_t i) { return static_cast<size_t>(i); }
    static size_t kind(Passage passage) { return static_cast<size_t>(passage); }
    // A whitespace or word where the walk stops fails it; anything else is tested.
    bool passageIsTested(int32_t i) const {
        Passage passage = passageOf(m_children[index(i)]);
        return passage != Passage::Whitespace && passage != Passage::Word;
    }

    // A reference to the group's own children, so the vector must stay the same size while the
    // checker is in use. Demotions change nodes, not the vector.
    const NBFEPExpressionTreeNodeVector& m_children;
    const int32_t m_count;
    // One array per Passage value, indexed through kind(); the same indexing is used for m_last.
    std::vector<int32_t> m_next[5];
    int32_t m_last[5] = {-1, -1, -1, -1, -1};
};

bool isNumberNode(NBFEPExpressionTreeNodeRef node) { return typeOf(node) == kNBFTokenTypeNumber; }

// 1 1/2: a number the number runs made of a whole number and a fraction.
bool isMixedNumber(NBFEPExpressionTreeNodeRef node) {
    if (!isNumberNode(node)) return false;
    const NBFEPExpressionTreeNodeVector& parts = NBFExpressionTreeNodeGetChildren(node);
    return std::any_of(parts.begin(), parts.end(), [](NBFEPExpressionTreeNodeRef part) {
        return isOperatorOfSubType(part, kNBFTokenSubTypeDivide);
    });
}

// 3/4 of, 1 / 3 of, 1 1/2 of: a fraction written before the position, as two numbers and a
// "/" between them, whose numerator nothing before it binds instead (1/3/4, 2^3/4).
bool writtenFractionEndsBefore(const NBFEPExpressionTreeNodeVector& children, int32_t position) {
    // Returns the position of the nearest earlier child that is not whitespace or a marker, or -1
    // when there is none.
    auto previous = [&](int32_t i) {
        for (--i; i >= 0 && isWhitespaceOrMarker(children[static_cast<size_t>(i)]); --i) {
        }
        return i;
    };
    auto nodeAt = [&](int32_t i) { return i >= 0 ? children[static_cast<size_t>(i)] : nullptr; };
    const int32_t denominator = previous(position);
    if (isMixedNumber(nodeAt(denominator))) return true;
    if (!isNumberNode(nodeAt(denominator))) return false;
    const int32_t bar = previous(denominator);
    if (!isOperatorOfSubType(nodeAt(bar), kNBFTokenSubTypeDivide)) return false;
    const int32_t numerator = previous(bar);
    if (!isNumberNode(nodeAt(numerator))) return false;
    NBFEPExpressionTreeNodeRef before = nodeAt(previous(numerator));
    return !isOperatorOfSubType(before, kNBFTokenSubTypeDivide) &&
           !isOperatorOfSubType(before, kNBFTokenSubTypePower) &&
           !isOperatorOfSubType(before, kNBFTokenSubTypeExponent);
}

// A word operator, or an operator whose options set conditions on its arguments.
bool isCheckedOperator(NBFEPExpressionTreeNodeRef node) {
    return typeOf(node) == kNBFTokenTypeOperator &&
           (isWordOperator(node) || NBFExpressionTreeNodeHasOperatorOptions(node));
}

// For each word operator or operator with options, checks that its arguments meet its conditions
// and demotes a mutable operator to a word when they do not. With no conditions both sides pass; a
// prefix operator needs nothing on its left, and a postfix one nothing on its right. Example: in
// [5, whitespace, op, whitespace, x] with a value condition, the left walk stops at 5 and the
// right at x, both numeric, so the operator stays.
void checkOperatorArguments(NBFEPExpressionTreeNodeRef group) {
    const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(group);
    // The positions are worked out only for a group with something to check.
    if (std::none_of(children.begin(), children.end(), isCheckedOperator)) return;
    ArgumentChecker checker(children);
    for (int32_t i = 0; i < static_cast<int32_t>(children.size()); ++i) {
        NBFEPExpressionTreeNodeRef node = children[static_cast<size_t>(i)];
        bool wordOperator = isWordOperator(node);
        if (isCheckedOperator(node)) {
            uint32_t options, conditions, argumentType;
            if (wordOperator) {
                NBFWordOperatorRef op = NBFExpressionTreeNodeGetWordOperator(node);
                options = NBFWordOperatorGetOptions(op);
                conditions = NBFWordOperatorGetArgumentConditions(op);
                argumentType = static_cast<uint32_t>(NBFWordOperatorGetArgumentType(op));
            } else {
                NBFOperatorOptions given = NBFExpressionTreeNodeGetOperatorOptions(node);
                options = given.options;
                conditions = given.argumentConditions;
                argumentType = given.argumentType;
            }
            bool leftSatisfied =
                conditions == 0 || argumentType == kNBFWordOperatorArgumentTypePrefix;
            bool rightSatisfied =
                conditions == 0 || argumentType == kNBFWordOperatorArgumentTypePostfix;
            if (conditions & kNBFArgumentConditionValueMask) {
                if (!leftSatisfied)
                    leftSatisfied = checker.left(i, options, NBFContextualAnalyzerNodeIsNumeric);
                if (!rightSatisfied)
                    rightSatisfied = checker.right(i, options, NBFContextualAnalyzerNodeIsNumeric);
            }
            // The unit test runs only on a side the value test left unsatisfied, so with both
            // condition bits set either a value or a unit is enough.
            if (conditions & kNBFArgumentConditionUnit) {
                if (!leftSatisfied) leftSatisfied = checker.left(i, options, isUnitNode);
                if (!rightSatisfied) rightSatisfied = checker.right(i, options, isUnitNode);
            }
            // This replaces the left result rather than adding to it: a value found on the left
            // does not count unless a written fraction ends there.
            if (conditions & kNBFArgumentConditionWrittenFractionOnLeft)
                leftSatisfied = writtenFractionEndsBefore(children, i);
            if ((!leftSatisfied || !rightSatisfied) && NBFExpressionTreeNodeIsMutable(node))
                makePlainWord(node);
        }
        // Called for every child, checked or not, after any demotion, so a demoted operator counts
        // as a word for the operators after it.
        checker.passed(i);
    }
}

// --- Factorials ---

void dropFactorialsWithoutOperand(NBFEPExpressionTreeNodeRef group) {
    NBFEPExpressionTreeNodeRef previous = nullptr;  // the last node that is not whitespace
    for (NBFEPExpressionTreeNodeRef child : NBFExpressionTreeNodeGetChildren(group)) {
        if (isOperatorOfSubType(child, kNBFTokenSubTypeFactorial) &&
            !NBFContextualAnalyzerNodeIsNumeric(previous) && NBFExpressionTreeNodeIsMutable(child))
            makePlainWord(child);
        // A factorial demoted just above becomes the previous node for the next child.
        if (!isWhitespaceOrMarker(child)) previous = child;
    }
}

}  // namespace

// This and the three functions below apply their per-group pass to every group reached from node,
// through forEachGroup.
void lonely_number_crawler(NBFEPExpressionTreeNodeRef node) {
    forEachGroup(node, demoteLonelyNumbers);
}

void unit_cleanup(NBFEPExpressionTreeNodeRef node) { forEachGroup(node, placeUnits); }

void word_operator_cleanup(NBFEPExpressionTreeNodeRef node) {
    forEachGroup(node, checkOperatorArguments);
}

void cleanup_postfix_unary_operators_without_operands(NBFEPExpressionTreeNodeRef node) {
    forEachGroup(node, dropFactorialsWithoutOperand);
}

namespace {

// Only the binary plus and minus subtypes count; signs already unary are left alone.
bool isSignOperator(NBFEPExpressionTreeNodeRef node) {
    return typeOf(node) == kNBFTokenTypeOperator &&
           (subTypeOf(node) == kNBFTokenSubTypeMinus || subTypeOf(node) == kNBFTokenSubTypePlus);
}

// What a sign may stand directly before.
bool takesASign(NBFEPExpressionTreeNodeRef node) {
    switch (typeOf(node)) {
        case kNBFTokenTypeNumber:
        case kNBFTokenTypeVariable:
        case kNBFTokenTypeFunction:
        case kNBFTokenTypeGroup:
        case kNBFTokenTypeUnit:
            return true;
        default:
            return false;
    }
}

// Freezer -18 °C: a minus (or plus) with only words before it, a space before it and none
// after it is the sign of what follows, not a subtraction from the words.
void signAfterWords(NBFEPExpressionTreeNodeRef group) {
    const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(group);
    bool wordSeen = false;
    // The last child is never examined, so a following child always exists.
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        NBFEPExpressionTreeNodeRef child = children[i];
        const token_type type = typeOf(child);
        if (type == kNBFTokenTypeWord) {
            wordSeen = true;
            continue;
        }
        if (type == kNBFTokenTypeWhitespace || type == kNBFTokenTypeMarker ||
            type == kNBFTokenTypeComment)
            continue;
        // wordSeen is true only after an earlier child, so the node before i always exists; it
        // must be whitespace itself, not a marker.
        if (wordSeen && isSignOperator(child) && NBFExpressionTreeNodeIsMutable(child) &&
            typeOf(children[i - 1]) == kNBFTokenTypeWhitespace && takesASign(children[i + 1])) {
            NBFTokenSubType sign = subTypeOf(child) == kNBFTokenSubTypeMinus
                                       ? kNBFTokenSubTypeUnaryMinus
                                       : kNBFTokenSubTypeUnaryPlus;
            // Both subtypes are set, so the flattened token carries the unary sign in its subtype
            // and its actual subtype alike.
            NBFExpressionTreeNodeSetTokenSubType(child, sign);
            NBFExpressionTreeNodeSetRepresentedTokenSubType(child, sign);
        }
        return;
    }
}

}  // namespace

void sign_after_words_marker(NBFEPExpressionTreeNodeRef node) {
    forEachGroup(node, signAfterWords);
}
