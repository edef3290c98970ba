/*
 * Builds an expression tree from a line's analysed expression tokens with a two-stack
 * operator-precedence parse. A GroupParser holds an operand stack and an operator stack for the
 * whole line or for one bracket group, and starts a fresh GroupParser for each nested bracket, up
 * to NBFMaxBracketDepth. All of them share a ParseContext that keeps the first error and the
 * requested variable scope. Pushing an operator first reduces the operators that bind at least as
 * tightly; implicit operators are inserted between adjacent operands; and a count of operands
 * against expected ones decides where prefix and infix operators fit. The finished tree goes
 * through unit disambiguation before each unit node gets its name format, and the public parser
 * object keeps the last error and an optional variable scope.
 */
#include "NBFParser.h"

#include <algorithm>
#include <string>
#include <vector>

#include "NBFErrorLog.h"
#include "NBFOperatorPrecedence.h"
#include "NBFParseLimits.h"
#include "NBFUnitDisambiguator.h"

namespace {

// State of one group's parse: whether the last token left an operand, whether the group is inside
// brackets (where ";" ends it), and the two flags marked below.
enum : uint32_t {
    kFlagLastWasOperand = 1,
    kFlagInsideBrackets = 2,
    kFlagUnitFollowedNumber = 4,     // 5 ft: a number after it adds (5 ft 3 in)
    kFlagMayInsertEmptyOperand = 8,  // a word stood where an operand may be missing
};

// Tells the implicit-operator step what comes next: only a number can continue a unit sum, and
// only a variable can get a stronger implicit multiply.
enum class Follows { Number, Variable };

// A node on the operand stack with the height of its tree.
struct Operand {
    NBFExpressionNodeRef node = nullptr;  // owned
    // Kept so that every reduction can check the tree against NBFMaxExpressionTreeHeight without
    // walking it.
    int32_t height = 0;
    bool mixedNumber = false;  // 1 1/2: a sum, but written as one number
};

// A node on the operator stack: an operator, word operator, operator unit or function.
struct PendingOperator {
    NBFExpressionNodeRef node;     // owned
    NBFOperatorType operatorType;  // of operator and operator-unit nodes, parser-only ones too
    NBFOperatorNotation notation;
    NBFOperatorPrecedence precedence;
    // Cached from precedence; pushNode compares strengths to decide what to reduce first.
    int32_t strength;
    bool isFunction() const { return node->type() == kNBFExpressionNodeTypeFunction; }
};

// Shared by the top-level group and every nested group: the tokens, the first error any group
// records, and the scope to read variables in (null keeps the analysed scope).
struct ParseContext {
    const NBFExpressionTokenVector& tokens;
    NBFParseError error = 0;
    const uint32_t* variableScope = nullptr;
};

// The token's variable as the parse reads it: in the scope asked for, else as analysed.
NBFExpressionNodeRef createVariableOperand(NBFExpressionTokenRef token,
                                           const uint32_t* variableScope) {
    // A token already in the requested scope, or a parse with no scope requested, is used as it
    // is. Otherwise a scoped variable of the same variable is made in the requested scope, the
    // node is built from it, and this function's own reference is then dropped.
    NBFScopedVariableRef scoped = token->variable();
    if (!variableScope || !scoped || NBFScopedVariableGetScopeIndex(scoped) == *variableScope)
        return NBFExpressionNodeCreateVariable(scoped);
    NBFScopedVariableRef rescoped =
        NBFScopedVariableCreate(NBFScopedVariableGetVariable(scoped), *variableScope);
    NBFExpressionNodeRef node = NBFExpressionNodeCreateVariable(rescoped);
    NBFScopedVariableRelease(rescoped);
    return node;
}

// Priorities 1 and 2 choose the parser's implicit multiply types, and anything else gives an
// ordinary multiply; the caller passes 2 for a variable that follows an operand.
NBFOperatorType multiplyOperatorForImplicitOperatorPriority(int32_t priority) {
    switch (priority) {
        case 1:
            return NBFOperatorTypeImplicitMultiply;
        case 2:
            return NBFOperatorTypeImplicitMultiplyStrong;
        default:
            return NBFOperatorTypeMultiply;
    }
}

bool isOperandNode(NBFExpressionNodeRef node) {
    return NBFExpressionNodeGetType(node) == kNBFExpressionNodeTypeOperand;
}

// An operand node, or a number written as one that the parser made into a small tree.
bool isOperand(const Operand& operand) {
    return operand.mixedNumber || isOperandNode(operand.node);
}

// Makes each of the three parts of a mixed number.
NBFExpressionNodeRef createDecimalOperand(const std::string& text) {
    return NBFExpressionNodeCreateOperand_TransferOwnership(
        NBFNumberCreateWithCString(text.c_str(), NBFNumberTypeNumber), nullptr);
}

bool isTokenOf(NBFExpressionTokenRef token, token_type type, NBFTokenSubType subType) {
    return token->type() == type && token->actualSubType() == subType;
}

bool isSeparator(NBFExpressionTokenRef token) {
    return token->type() == kNBFTokenTypeStatementSeparator;
}

// The operand for a unit written after or without a number: one of the unit.
NBFExpressionNodeRef createUnitOperand(NBFExpressionTokenRef token) {
    // Both branches build the number 1 carrying the unit, so "kg" alone is 1 kg. An ambiguous unit
    // marks the subtree as ambiguous; a single unit sets the node's unit type bitmap instead.
    auto one = NBF::Ref<NBF::Number>::adopt(NBFNumberCreateWithInt32(1, NBFNumberTypeNumber));
    NBFExpressionNodeRef node;
    if (NBFAmbiguousUnitRef ambiguous = token->ambiguousUnit()) {
        node = NBFExpressionNodeCreateOperandWithAmbiguousUnit(one.get(), ambiguous);
        NBFExpressionNodeSetSubtreeHasAmbiguousUnit(node, true);
    } else {
        node = NBFExpressionNodeCreateOperand(one.get(), token->unitContainer());
        NBFExpressionNodeSetUnitTypeBitmap(
            node, NBFUnitTypeBitmapMakeWithUnitContainer(token->unitContainer()));
    }
    return node;
}

// Makes the prefix form of a unit, an operator that takes the operand after it ("$5"); it is
// marked or typed as in createUnitOperand.
NBFExpressionNodeRef createPrefixUnitOperator(NBFExpressionTokenRef token) {
    NBFExpressionNodeRef node;
    if (NBFAmbiguousUnitRef ambiguous = token->ambiguousUnit()) {
        node = NBFExpressionNodeCreateOperatorUnit(ambiguous, NBFOperatorTypeUnitBeforeNumber);
        NBFExpressionNodeSetSubtreeHasAmbiguousUnit(node, true);
    } else {
        node = NBFExpressionNodeCreateOperatorUnit(token->unitContainer(),
                                                   NBFOperatorTypeUnitBeforeNumber);
        NBFExpressionNodeSetUnitTypeBitmap(
            node, NBFUnitTypeBitmapMakeWithUnitContainer(token->unitContainer()));
    }
    return node;
}

// One bracket group (or the whole line) with its two stacks.
class GroupParser {
  public:
    // flags is 0 for the whole line and kFlagInsideBrackets for a nested group; depth counts the
    // brackets around the group.
    GroupParser(ParseContext& context, uint32_t flags, int32_t depth)
        : m_context(context), m_flags(flags), m_depth(depth) {}
    // Releases any node still on either stack, such as those left after a failure or those beneath
    // the returned operand.
    ~GroupParser() {
        for (Operand& operand : m_operands) NBFExpressionNodeRelease(operand.node);
        for (PendingOperator& op : m_operators) NBFExpressionNodeRelease(op.node);
    }
    GroupParser(const GroupParser&) = delete;
    GroupParser& operator=(const GroupParser&) = delete;

    // Parses from start until the group ends; end receives the position of the token that
    // ended it (a ")" or ";"), or the count of tokens. The result is owned by the caller; no
    // node when the group holds nothing or the parse failed.
    Operand parseExpressionGroup(size_t start, size_t* end) {
        const NBFExpressionTokenVector& tokens = m_context.tokens;
        size_t position = start;
        // Stops at the first error in any group, nested groups included, because the context is
        // shared.
        for (; position < tokens.size() && !failed(); ++position) {
            NBFExpressionTokenRef token = tokens[position];
            if (!token) continue;
            bool groupEnds = false;
            switch (token->type()) {
                case kNBFTokenTypeOperator:
                    parseOperator(token);
                    break;
                case kNBFTokenTypeVariable:
                    // A variable right after an operand is joined to it by an implicit multiply of
                    // priority 2: 2x.
                    pushImplicitOperatorIfAllowed(Follows::Variable, 2);
                    pushOperand(createVariableOperand(token, m_context.variableScope), token);
                    becomeLastWasOperand();
                    break;
                case kNBFTokenTypeNumber:
                    // Two numbers side by side multiply, unless the last token was a unit after a
                    // number; then they add, as in 5 ft 3 in.
                    pushImplicitOperatorIfAllowed(Follows::Number, 0);
                    if (!pushMixedNumber(token)) pushOperand(createNumberOperand(token), token);
                    becomeLastWasOperand();
                    break;
                case kNBFTokenTypeFunction:
                    parseFunction(token);
                    break;
                case kNBFTokenTypeStatementSeparator:
                    // At the top level a separator is passed over; inside brackets it ends the
                    // group so that parseBracket can gather a list.
                    groupEnds = m_flags & kFlagInsideBrackets;
                    break;
                case kNBFTokenTypeWord:
                    // An unknown word adds no node, but an operator that follows it with no
                    // operand before it may get an empty operand.
                    m_flags |= kFlagMayInsertEmptyOperand;
                    break;
                case kNBFTokenTypeWhitespace:
                case kNBFTokenTypeComment:
                case kNBFTokenTypeMarker:
                    break;
                case kNBFTokenTypeUnit:
                    parseUnit(token);
                    break;
                case kNBFTokenTypeBracket:
                    if (token->actualSubType() == kNBFTokenSubTypeRightBracket) {
                        groupEnds = true;
                    } else {
                        // parseBracket returns the position of the token that closed the group,
                        // and the loop's increment steps past it.
                        position = parseBracket(position);
                    }
                    break;
                default:
                    NBF_LOG_ERROR("Unexpected token type %d", token->type());
                    break;
            }
            if (groupEnds) break;
        }
        // When a bracket runs to the end of the line, parseBracket returns the token count and the
        // increment goes one past it: with 5 tokens, position is 6 and end is 5.
        if (end) *end = std::min(position, tokens.size());
        return finish();
    }

  private:
    bool failed() const { return m_context.error != 0; }
    // Only the first error is kept; errors recorded later, for example by outer groups, do not
    // replace it.
    void fail(NBFParseError error) {
        if (!m_context.error) m_context.error = error;
    }

    // Sets the operand flag and clears the unit-sum and empty-operand flags, keeping only the
    // bracket flag.
    void becomeLastWasOperand() { m_flags = (m_flags & kFlagInsideBrackets) | kFlagLastWasOperand; }

    // An operator of the given notation is allowed when the operands so far, less those
    // expected, make its difference: -1 for prefix (an operand is awaited), 0 otherwise.
    bool isAllowed(NBFOperatorNotation notation) const {
        // One operand is expected before anything is read. At the start, 0 - 1 = -1 allows a
        // prefix; after "3", 1 - 1 = 0 allows an infix; after "3 +", 2 operands are expected, so 1
        // - 2 = -1 allows a prefix again.
        int32_t difference = m_operandCount - m_expectedOperandCount;
        switch (notation) {
            case NBFOperatorNotationPrefix:
                return difference == -1;
            case NBFOperatorNotationPostfix:
            case NBFOperatorNotationInfix:
                return difference == 0;
            default:
                return false;
        }
    }

    NBFExpressionNodeRef createNumberOperand(NBFExpressionTokenRef token) {
        // Plain decimal numbers, nearly every number, are read from their text directly.
        if (token->plainDecimalText(&m_decimalText))
            return NBFExpressionNodeCreateOperand_TransferOwnership(
                NBFNumberCreateWithCString(m_decimalText.c_str(), NBFNumberTypeNumber), nullptr);
        NBFStringRef decimal = NBFExpressionTokenGetDecimalStringReference(token);
        // A prefixed number with a digit outside its base has no value.
        NBFNumberRef number = decimal
                                  ? NBFNumberCreateWithCString(
                                        NBFStringGetCppString(decimal).c_str(), NBFNumberTypeNumber)
                                  : NBFNumberCreateSpecial(NBFNumberSpecialTypeNaN);
        return NBFExpressionNodeCreateOperand_TransferOwnership(number, nullptr);
    }

    // 1 1/2 is the whole number plus the fraction, bound as tightly as one number.
    bool pushMixedNumber(NBFExpressionTokenRef token) {
        std::string whole, numerator, denominator;
        // For a token that is not a mixed number, the caller pushes a plain number instead.
        if (!token->mixedNumberTexts(&whole, &numerator, &denominator)) return false;
        NBFExpressionNodeRef fraction = NBFExpressionNodeCreateOperator_TransferOwnership(
            NBFOperatorTypeDivide, createDecimalOperand(numerator),
            createDecimalOperand(denominator));
        // The token stays a number's: it is recorded by the whole number's operand.
        NBFExpressionNodeRef wholeNumber = createDecimalOperand(whole);
        NBFExpressionNodeSetExpressionToken(wholeNumber, token);
        NBFExpressionNodeRef sum = NBFExpressionNodeCreateOperator_TransferOwnership(
            NBFOperatorTypeAdd, wholeNumber, fraction);
        // Add over the whole number and a Divide gives height 3, and the sum itself carries no
        // token. The mixedNumber mark makes a variable after it get the strong implicit multiply,
        // as it would after a plain number.
        pushOperand(sum, nullptr, 3);
        m_operands.back().mixedNumber = true;
        return true;
    }

    // Operands made from tokens (and inserted empty ones) count towards the operators'
    // expectations; results of reductions replace operands and do not.
    void pushOperand(NBFExpressionNodeRef node, NBFExpressionTokenRef token, int32_t height = 1) {
        // The token is null for inserted operands and for operands the parser builds.
        NBFExpressionNodeSetExpressionToken(node, token);
        m_operands.push_back({node, height});
        ++m_operandCount;
    }

    void pushOperator(NBFExpressionNodeRef node, NBFOperatorType operatorType,
                      NBFOperatorNotation notation, NBFOperatorPrecedence precedence,
                      NBFExpressionTokenRef token) {
        NBFExpressionNodeSetExpressionToken(node, token);
        pushNode({node, operatorType, notation, precedence,
                  NBFOperatorPrecedenceGetStrength(precedence)});
    }

    void pushOperatorOfType(NBFOperatorType operatorType, NBFExpressionTokenRef token) {
        pushOperator(NBFExpressionNodeCreateOperator(operatorType), operatorType,
                     NBFOperatorGetNotation(operatorType), NBFOperatorGetPrecedence(operatorType),
                     token);
    }

    // Reduces what binds at least as tightly, then pushes the operator.
    void pushNode(PendingOperator op) {
        while (!m_operators.empty() && !failed()) {
            const PendingOperator& top = m_operators.back();
            // An E10 below a power is always reduced first, whatever their strengths, so the power
            // applies to the whole number written in E notation.
            if (op.precedence == NBFOperatorPrecedencePower &&
                top.precedence == NBFOperatorPrecedenceE10) {
                pushOperatorOrFunctionToOperandStack();
                continue;
            }
            // A strong implicit multiply after a function written without brackets does not reduce
            // the call: in "sin 2x" the function stays pending and takes 2x as its argument.
            if (op.precedence == NBFOperatorPrecedenceImplicitMultiplyStrong &&
                top.precedence == NBFOperatorPrecedenceFunctionWithoutArguments)
                break;
            // A stronger operator stops the reduction, and a weaker one reduces the top. At equal
            // strength a right-associative operator also stops, so it nests to the right, while a
            // left-associative one reduces the earlier operator first.
            if (op.strength > top.strength) break;
            if (op.strength == top.strength &&
                NBFOperatorPrecedenceIsRightAssociative(op.precedence))
                break;
            pushOperatorOrFunctionToOperandStack();
        }
        m_operators.push_back(op);
        // An infix operator adds 1 to the expected operands; a prefix or postfix operator adds 0.
        m_expectedOperandCount += NBFOperatorNotationGetArity(op.notation) - 1;
    }

    void pushImplicitOperatorIfAllowed(Follows follows, int32_t priority) {
        // At the start of a group there is nothing to join the next operand to.
        if (m_operands.empty()) return;
        if ((m_flags & kFlagUnitFollowedNumber) && follows == Follows::Number) {
            pushOperatorOfType(NBFOperatorTypeImplicitAdd, nullptr);
        } else if (m_flags & kFlagLastWasOperand) {
            NBFOperatorType operatorType = NBFOperatorTypeMultiply;
            // A variable gets the priority multiply only after an operand node or a mixed number;
            // after anything else, such as a bracketed sum, it gets an ordinary multiply.
            if (follows == Follows::Variable && isOperand(m_operands.back()))
                operatorType = multiplyOperatorForImplicitOperatorPriority(priority);
            pushOperatorOfType(operatorType, nullptr);
        }
    }

    void parseOperator(NBFExpressionTokenRef token) {
        const bool isWordOperator = token->actualSubType() == kNBFTokenSubTypeWordOperator;
        NBFWordOperatorRef wordOperator = token->wordOperator();
        NBFOperatorType operatorType = NBFOperatorTypeNone;
        NBFOperatorNotation notation;
        // A word operator takes its notation from its definition and has no operator type; a
        // symbol's type comes from the token's sub type.
        if (isWordOperator) {
            notation = NBFWordOperatorGetArgumentType(wordOperator);
        } else {
            operatorType = NBFOperatorTypeForNBFTokenSubType(token->subType());
            notation = NBFOperatorGetNotation(operatorType);
        }
        // An operator the parser does not know (already logged) is skipped.
        if (notation < NBFOperatorNotationPrefix || notation > NBFOperatorNotationInfix) return;
        // This check uses the notation from before + and - become unary. After a word, "+ 3" gets
        // an empty operand in front, which sets the operand flag, so the + stays infix.
        if (!isAllowed(notation) && (m_flags & kFlagMayInsertEmptyOperand)) {
            pushOperand(NBFExpressionNodeCreateEmptyOperand(), nullptr);
            becomeLastWasOperand();
        }
        if (isWordOperator) {
            if (isAllowed(notation)) {
                NBFOperatorPrecedence precedence =
                    NBFWordOperatorGetOperatorPrecedence(wordOperator);
                pushOperator(NBFExpressionNodeCreateWordOperator(wordOperator), NBFOperatorTypeNone,
                             notation, precedence, token);
            } else if (!m_operands.empty()) {
                // An operator that does not fit after existing operands is an error; before any
                // operand it is skipped.
                fail(NBFParseErrorGeneral);
            }
        } else {
            const bool afterOperand = m_flags & kFlagLastWasOperand;
            // A + or - with no operand before it is unary: in 2 * -3 the - is a prefix.
            if (operatorType == NBFOperatorTypeSubtract && !afterOperand) {
                operatorType = NBFOperatorTypeUnaryMinus;
            } else if (operatorType == NBFOperatorTypeAdd && !afterOperand) {
                operatorType = NBFOperatorTypeUnaryPlus;
            }
            notation = NBFOperatorGetNotation(operatorType);
            if (isAllowed(notation)) {
                pushOperatorOfType(operatorType, token);
            } else if (!m_operands.empty()) {
                fail(NBFParseErrorGeneral);
            }
            // An operator before any operand is passed over: "/ 4" is 4.
        }
        // A postfix operator leaves the operand flag set, so the token after it can still be
        // joined by an implicit operator.
        if (notation != NBFOperatorNotationPostfix) m_flags &= ~kFlagLastWasOperand;
        // Any explicit operator ends a unit sum, so in "5 ft + 3" the 3 is not implicitly added to
        // the feet.
        m_flags &= ~kFlagUnitFollowedNumber;
    }

    void parseFunction(NBFExpressionTokenRef token) {
        // In "2 sin x" the number multiplies the call.
        if (!m_operands.empty() && (m_flags & kFlagLastWasOperand))
            pushOperatorOfType(NBFOperatorTypeMultiply, nullptr);
        // A function that is missing or cannot stand here is logged, and nothing is pushed in its
        // place.
        if (!token->function()) {
            NBF_LOG_ERROR("%s", "Function not found");
        } else if (!isAllowed(NBFOperatorNotationPrefix)) {
            NBF_LOG_ERROR("Unexpected diff %d", m_operandCount - m_expectedOperandCount);
        } else {
            pushOperator(NBFExpressionNodeCreateFunction(token->function()), NBFOperatorTypeNone,
                         NBFOperatorNotationPrefix, NBFOperatorPrecedenceFunctionWithoutArguments,
                         token);
        }
        // After a function, an argument is awaited.
        m_flags &= ~(kFlagLastWasOperand | kFlagUnitFollowedNumber);
    }

    void parseUnit(NBFExpressionTokenRef token) {
        switch (token->actualSubType()) {
            case kNBFTokenSubTypePrefixUnit:
                pushOperator(createPrefixUnitOperator(token), NBFOperatorTypeUnitBeforeNumber,
                             NBFOperatorNotationPrefix, NBFOperatorPrecedenceUnitBeforeNumber,
                             token);
                break;
            case kNBFTokenSubTypeUnitAfterValue: {
                // "$5 USD": the unit after the number wins over the one before it.
                if (!m_operators.empty() &&
                    NBFExpressionNodeGetType(m_operators.back().node) ==
                        kNBFExpressionNodeTypeOperatorUnit &&
                    m_operators.back().operatorType == NBFOperatorTypeUnitBeforeNumber) {
                    // The prefix unit is dropped without adjusting the expected count, because a
                    // prefix adds nothing to it.
                    NBFExpressionNodeRelease(m_operators.back().node);
                    m_operators.pop_back();
                }
                // A unit after a value becomes that value times 1 of the unit: 5 ft is 5 * 1 ft.
                pushOperatorOfType(NBFOperatorTypeImplicitMultiply, nullptr);
                pushOperand(createUnitOperand(token), token);
                becomeLastWasOperand();
                // Only when a number or mixed number stands right before the unit's operand can a
                // later number add to it.
                if (m_operands.size() >= 2 && isOperand(m_operands[m_operands.size() - 2]))
                    m_flags |= kFlagUnitFollowedNumber;
                break;
            }
            case kNBFTokenSubTypeStandaloneUnit:
                // A lone unit is 1 of that unit, with no operator.
                pushOperand(createUnitOperand(token), token);
                becomeLastWasOperand();
                break;
            default:
                NBF_LOG_ERROR("Unexpected unit type %d", token->actualSubType());
                break;
        }
    }

    // Parses the group opened at position; returns the position of the token that ended it.
    size_t parseBracket(size_t position) {
        const NBFExpressionTokenVector& tokens = m_context.tokens;
        // "2(3)" multiplies.
        if (m_flags & kFlagLastWasOperand) pushOperatorOfType(NBFOperatorTypeMultiply, nullptr);
        // Going deeper than NBFMaxBracketDepth stops the whole parse, because the shared error
        // ends every group's loop.
        if (m_depth >= NBFMaxBracketDepth) {
            fail(NBFParseErrorNoRecovery);
            return position;
        }
        size_t end = position;
        Operand inner = parseNested(position + 1, &end);
        // The nested group's stacks were released by its destructor; only its result is left to
        // release.
        if (failed()) {
            NBFExpressionNodeRelease(inner.node);
            return end;
        }
        // The nested group stopped at a separator. Each item that follows is parsed as its own
        // group until one ends at something other than ";". Empty items become empty operands, so
        // (1;;3) has three items.
        if (end < tokens.size() && isSeparator(tokens[end])) {
            // A list: (1; 2; 3).
            std::vector<Operand> items{orEmpty(inner)};
            while (end < tokens.size() && isSeparator(tokens[end]) && !failed())
                items.push_back(orEmpty(parseNested(end + 1, &end)));
            NBFExpressionNodeVector nodes;
            int32_t height = 0;
            for (const Operand& item : items) {
                nodes.push_back(item.node);
                height = std::max(height, item.height);
            }
            // The list is one level above its tallest item: items of height 1 and 3 give height 4.
            NBFExpressionNodeRef list = NBFExpressionNodeCreateList_TransferOwnership(nodes);
            if (checkHeight(height + 1)) {
                pushOperand(list, nullptr, height + 1);
            } else {
                NBFExpressionNodeRelease(list);
            }
        } else if (end >= tokens.size() ||
                   isTokenOf(tokens[end], kNBFTokenTypeBracket, kNBFTokenSubTypeRightBracket)) {
            // Reached at a closing bracket or, for a bracket never closed, at the end of the line.
            pushBracketGroupNode(inner);
        } else {
            NBF_LOG_ERROR("%s", "Unexpected last token");
            NBFExpressionNodeRelease(inner.node);
        }
        // A group leaves an operand behind, so a number or bracket right after it is multiplied.
        if (!m_operands.empty()) becomeLastWasOperand();
        return end;
    }

    Operand parseNested(size_t start, size_t* end) {
        // The nested group starts with only the bracket flag, so nothing about the operands
        // outside it carries in.
        GroupParser nested(m_context, kFlagInsideBrackets, m_depth + 1);
        return nested.parseExpressionGroup(start, end);
    }

    static Operand orEmpty(Operand operand) {
        // An empty group or list item stands as an empty operand of height 1.
        return operand.node ? operand : Operand{NBFExpressionNodeCreateEmptyOperand(), 1};
    }

    void pushBracketGroupNode(Operand result) {
        result = orEmpty(result);
        pushOperand(result.node, NBFExpressionNodeGetExpressionToken(result.node), result.height);
        // A bracket group right after a function becomes its argument at once, so what follows
        // applies to the call's result: sin(x)^2 squares the sine.
        if (!m_operators.empty() && m_operators.back().isFunction())
            pushOperatorOrFunctionToOperandStack();
    }

    bool checkHeight(int32_t height) {
        // Any subtree taller than NBFMaxExpressionTreeHeight ends the parse with no recovery.
        if (height <= NBFMaxExpressionTreeHeight) return true;
        fail(NBFParseErrorNoRecovery);
        return false;
    }

    // Reduces the top of the operator stack onto the operand stack.
    void pushOperatorOrFunctionToOperandStack() {
        PendingOperator op = m_operators.back();
        m_operators.pop_back();
        if (op.isFunction()) {
            reduceFunction(op);
            return;
        }
        const int32_t arity = NBFOperatorNotationGetArity(op.notation);
        const int32_t available = static_cast<int32_t>(m_operands.size());
        // An infix operator with a single operand below it becomes unary or is dropped, as
        // described below.
        if (arity == 2 && available == 1) {
            reduceInfixWithOneOperand(op);
            return;
        }
        // When there are not enough operands to reduce, the operator is logged and dropped, and
        // the operands stay as they are.
        if (arity == 0 || available < arity) {
            NBF_LOG_ERROR("Unexpected operator arity %d", arity);
            NBFExpressionNodeRelease(op.node);
            return;
        }
        Operand right = m_operands.back();
        m_operands.pop_back();
        Operand left{};
        if (arity == 2) {
            left = m_operands.back();
            m_operands.pop_back();
        }
        // For a prefix the empty left side has height 0, so -x over a leaf has height 2.
        const int32_t height = std::max(left.height, right.height) + 1;
        if (arity == 2) {
            NBFExpressionNodeSetOperands_TransferOwnership(op.node, left.node, right.node);
        } else {
            NBFExpressionNodeSetOperands_TransferOwnership(op.node, right.node, nullptr);
        }
        // Operator nodes get the type that NBFOperatorTypeForEvaluation gives for the parsed type;
        // word-operator and operator-unit nodes are left as built.
        if (NBFExpressionNodeGetType(op.node) == kNBFExpressionNodeTypeOperator)
            NBFExpressionNodeSetOperatorType(op.node,
                                             NBFOperatorTypeForEvaluation(op.operatorType));
        m_operands.push_back({op.node, height});
        // If the check fails, the node stays on the stack and is released with the group.
        checkHeight(height);
    }

    // "+ 4" is 4, "- 4" its negation, "* 4" just 4 and "/ 4" its reciprocal.
    void reduceInfixWithOneOperand(PendingOperator op) {
        Operand operand = m_operands.back();
        m_operands.pop_back();
        const bool isOperator = NBFExpressionNodeGetType(op.node) == kNBFExpressionNodeTypeOperator;
        NBFOperatorType operatorType = isOperator ? op.operatorType : NBFOperatorTypeNone;
        switch (operatorType) {
            case NBFOperatorTypeAdd:
            case NBFOperatorTypeSubtract:
                // The node's type changes to the unary form, and the operand becomes its only
                // child.
                NBFExpressionNodeSetOperatorType(op.node, operatorType == NBFOperatorTypeAdd
                                                              ? NBFOperatorTypeUnaryPlus
                                                              : NBFOperatorTypeUnaryMinus);
                NBFExpressionNodeSetOperands_TransferOwnership(op.node, operand.node, nullptr);
                m_operands.push_back({op.node, operand.height + 1});
                break;
            case NBFOperatorTypeDivide: {
                // Makes 1 / operand: the lone operand becomes the divisor.
                NBFExpressionNodeRef one = NBFExpressionNodeCreateOperand_TransferOwnership(
                    NBFNumberCreateWithInt32(1, NBFNumberTypeNumber), nullptr);
                NBFExpressionNodeSetOperands_TransferOwnership(op.node, one, operand.node);
                m_operands.push_back({op.node, operand.height + 1});
                break;
            }
            default:
                // A lone multiply is dropped quietly; any other operator, word operators included,
                // is logged first. In both cases the operand stays unchanged.
                if (operatorType != NBFOperatorTypeMultiply)
                    NBF_LOG_ERROR("Unexpected operator arity %d", 1);
                NBFExpressionNodeRelease(op.node);
                m_operands.push_back(operand);
                return;
        }
        checkHeight(operand.height + 1);
    }

    void reduceFunction(PendingOperator op) {
        Operand argument;
        if (!m_operands.empty()) {
            argument = m_operands.back();
            m_operands.pop_back();
        }
        NBFExpressionNodeRef arguments = nullptr;
        int32_t height = 1;
        // No argument, or an empty one, leaves the call without arguments. A list from (a; b) is
        // used as the argument list, and any other operand becomes a one-item list.
        switch (NBFExpressionNodeGetType(argument.node)) {
            case kNBFExpressionNodeTypeNone:
            case kNBFExpressionNodeTypeEmptyOperand:
                NBFExpressionNodeRelease(argument.node);
                break;
            case kNBFExpressionNodeTypeList:
                arguments = argument.node;
                height = argument.height + 1;
                break;
            default:
                arguments = NBFExpressionNodeCreateList_TransferOwnership({argument.node});
                // One level is added for the new list and one for the function: an argument of
                // height 1 gives height 3.
                height = argument.height + 2;
                break;
        }
        const int32_t count = NBFExpressionNodeGetCountOfChildren(arguments);
        // Example: a function needing 2 arguments that is given (5) has 1 child, so it is
        // replaced.
        if (count < NBFFunctionGetNumberOfArguments(NBFExpressionNodeGetFunction(op.node))) {
            // Too few arguments: the call stands for a missing operand.
            NBFExpressionNodeRelease(arguments);
            NBFExpressionNodeRelease(op.node);
            m_operands.push_back({NBFExpressionNodeCreateEmptyOperand(), 1});
            return;
        }
        if (arguments) NBFExpressionNodeSetFunctionArguments_TransferOwnership(op.node, arguments);
        m_operands.push_back({op.node, height});
        checkHeight(height);
    }

    // Drops operators still waiting for operands (a trailing "+"), reduces the rest and
    // hands back the topmost operand.
    Operand finish() {
        // Example: "3 +" has 1 operand against 2 expected, so the + is dropped and the expected
        // count goes back to 1.
        while (!failed() && m_operandCount < m_expectedOperandCount && !m_operators.empty()) {
            m_expectedOperandCount -= NBFOperatorNotationGetArity(m_operators.back().notation) - 1;
            NBFExpressionNodeRelease(m_operators.back().node);
            m_operators.pop_back();
        }
        while (!failed() && !m_operators.empty()) pushOperatorOrFunctionToOperandStack();
        // A group that reduces to an empty operand returns no node; parseBracket then puts an
        // empty operand in its place, and at the top level no tree is made.
        if (failed() || m_operands.empty() ||
            NBFExpressionNodeGetType(m_operands.back().node) == kNBFExpressionNodeTypeEmptyOperand)
            return {};
        // Only the top operand is returned; any operands beneath it are released by the
        // destructor.
        Operand result = m_operands.back();
        m_operands.pop_back();
        return result;
    }

    ParseContext& m_context;
    uint32_t m_flags;
    const int32_t m_depth;
    std::vector<Operand> m_operands;
    std::vector<PendingOperator> m_operators;
    int32_t m_operandCount = 0;
    // One operand is awaited before anything is read, which makes a leading prefix allowed.
    int32_t m_expectedOperandCount = 1;
    std::string m_decimalText;  // scratch of createNumberOperand
};

// Sets the unit name format of every node with a unit: the token's format, or the one the name
// type of the token's text gives.
void setUnitNameFormats(NBFExpressionTreeRef tree) {
    for (NBFExpressionNodeRef node : tree->nodes()) {
        NBFUnitContainerRef unit = NBFExpressionNodeGetUnitContainer(node);
        if (!unit) continue;
        NBFExpressionTokenRef token = NBFExpressionNodeGetExpressionToken(node);
        NBFUnitFormatType format = NBFExpressionTokenGetUnitFormatType(token);
        // A token with no format of its own gets the format that follows from the unit's name type
        // for the token's text.
        if (format == NBFUnitFormatTypeNone && token) {
            std::string name = NBFStringGetCppString(NBFExpressionTokenGetStringReference(token));
            format = NBFUnitFormatTypeFromNBFUnitNameType(unit->nameTypeForName(name));
        }
        NBFExpressionNodeSetUnitNameFormat(node, format);
    }
}

}  // namespace

NBFParserRef NBFParserCreate() { return new NBFParser(); }

NBFParserRef NBFParserRetain(NBFParserRef parser) { return NBF::retain(parser); }

void NBFParserRelease(NBFParserRef parser) { NBF::release(parser); }

// Returns 0 for a null parser, the same value as a parse with no error.
NBFParseError NBFParserGetError(NBFParserRef parser) { return parser ? parser->error : 0; }

void NBFParserSetVariableScope(NBFParserRef parser, uint32_t scopeIndex) {
    if (!parser) return;
    // Once a scope is set, every later parse rescopes variables; nothing here turns that off.
    parser->rescopesVariables = true;
    parser->variableScope = scopeIndex;
}

NBFExpressionTreeRef NBFParserCreateExpressionTreeByParsingExpressionTokens(
    NBFParserRef parser, const NBFExpressionTokenVector* tokens) {
    if (!parser || !tokens) return nullptr;
    // Clears the previous parse's error.
    parser->error = 0;
    return NBFParserImplParse(*tokens, &parser->error,
                              parser->rescopesVariables ? &parser->variableScope : nullptr);
}

NBFExpressionTreeRef NBFParserImplParse(const NBFExpressionTokenVector& tokens,
                                        NBFParseError* errorOut, const uint32_t* variableScope) {
    ParseContext context{tokens};
    context.variableScope = variableScope;
    Operand root;
    {
        GroupParser group(context, 0, 0);
        root = group.parseExpressionGroup(0, nullptr);
    }
    if (errorOut) *errorOut = context.error;
    // Adopting the returned node makes this function's reference be released on return, whether or
    // not a tree is built.
    auto rootNode = NBF::Ref<NBF::ExpressionNode>::adopt(root.node);
    if (!rootNode) return nullptr;
    NBFExpressionTreeRef tree = NBF::ExpressionTree::create(rootNode.get());
    // Name formats are set after unit disambiguation, so they apply to the units the tree holds
    // after that pass.
    NBFUnitDisambiguatorProcessExpressionTree(tree);
    setUnitNameFormats(tree);
    return tree;
}
