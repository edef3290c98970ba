// A line's text scanned, tokenised and analysed by the foundation in the namespace of its
// variables, units, word operators and functions, and turned into expression tokens that know
// their place in the stored, evaluation and displayed texts. Stale once its variable list is
// replaced or changes; it then tokenises again on the next request.
#ifndef NUMBERA_CORE_NC_TOKENIZED_EXPRESSION_H
#define NUMBERA_CORE_NC_TOKENIZED_EXPRESSION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "NBFExpressionToken.h"
#include "NCExpressionToken.h"
#include "NCFunctionList.h"
#include "NCSimpleTokenizedExpression.h"
#include "NCUnitCollection.h"
#include "NCVariableList.h"
#include "NCWordOperatorList.h"

class NCExpression;

class NCTokenizedExpression {
  public:
    // Comment parsing on. The expression is not retained.
    explicit NCTokenizedExpression(std::weak_ptr<NCExpression> expression);
    ~NCTokenizedExpression();
    NCTokenizedExpression(const NCTokenizedExpression&) = delete;
    NCTokenizedExpression& operator=(const NCTokenizedExpression&) = delete;

    std::shared_ptr<NCExpression> expression() const { return m_expression.lock(); }
    // Tokenises first when stale; empty when there is nothing.
    const std::vector<std::shared_ptr<NCExpressionToken>>& tokens();
    const NBFExpressionTokenVector& nbfExpressionTokens();
    bool isTokenized() const;
    void setNeedsTokenizing();
    void setNeedsRefresh() { setNeedsTokenizing(); }

    // A different list forces a new tokenisation.
    void setVariableList(std::shared_ptr<NCVariableList> variableList);
    const std::shared_ptr<NCVariableList>& variableList() const { return m_variableList; }
    const std::shared_ptr<NCUnitCollection>& unitManager() const { return m_unitManager; }
    void setUnitManager(std::shared_ptr<NCUnitCollection> unitManager) {
        m_unitManager = std::move(unitManager);
    }
    const std::shared_ptr<NCWordOperatorList>& wordOperators() const { return m_wordOperators; }
    void setWordOperators(std::shared_ptr<NCWordOperatorList> wordOperators) {
        m_wordOperators = std::move(wordOperators);
    }
    // The functions words may name; the foundation's standard functions while none are given.
    const std::shared_ptr<NCFunctionList>& functions() const { return m_functions; }
    void setFunctions(std::shared_ptr<NCFunctionList> functions) {
        m_functions = std::move(functions);
    }
    // The plain tokens of the expression's text, scanned with comments on as this expression
    // scans it: analysed instead of scanning again. Retained; null scans anew.
    void setScannedTokens(std::shared_ptr<NCSimpleTokenizedExpression> scanned) {
        m_scannedTokens = std::move(scanned);
    }
    bool enableCommentParsing() const { return m_enableCommentParsing; }
    void setEnableCommentParsing(bool enable) { m_enableCommentParsing = enable; }

    void tokenize();
    // Lets every token object go (the expression tokens, the foundation's analysis and the
    // plain tokens' objects); they are made again from the text when next asked for. A line
    // keeps them only while a pass uses them: held for every line of a long document they
    // would outweigh everything else the document holds.
    void letTokensGo();
    // Takes the evaluation's analysis of the same scanned text as this expression's tokens,
    // when it was made in this expression's namespace and no variable in it carries the
    // evaluation's scope; otherwise leaves the expression to tokenise itself. Answers whether
    // it took them. The tokens are retained.
    bool adoptAnalysis(const NBFExpressionTokenVector& analysed, NBFFunctionListRef functions,
                       NBFVariableListRef variables, NBFWordOperatorListRef words,
                       NBFUnitCollectionRef units);
    // The current analysis, when it was made in the given lists: any line's evaluation may
    // parse it, reading its variables (if it holds any) in the line's own scope. Borrowed;
    // null otherwise.
    const NBFExpressionTokenVector* analysisIn(NBFFunctionListRef functions,
                                               NBFVariableListRef variables,
                                               NBFWordOperatorListRef words,
                                               NBFUnitCollectionRef units) const;
    // Whether an analysis names a variable anywhere.
    static bool holdsVariable(const NBFExpressionTokenVector& analysed);
    // Tokenises now when stale, so that the analysis is held until let go: a walk
    // (forEachToken) then keeps it, where it would otherwise make it for itself alone.
    void makeTokens() {
        if (!isTokenized()) tokenize();
    }
    // Converts foundation tokens into expression tokens; answers how many were written.
    size_t parseNBFExpressionTokens(const NBFExpressionTokenVector& nbfTokens,
                                    std::vector<std::shared_ptr<NCExpressionToken>>& buffer);
    // The tokens in order, tokenising first when stale, as tokens() holds them; tokens not yet
    // made are made one at a time for the visitor and not kept. A token handed out reads its
    // text from the expression when asked.
    void forEachToken(const std::function<void(const NCExpressionToken&)>& visit);

  private:
    // Hands each expression token made from the foundation tokens to the sink, in order.
    template <typename Sink>
    void convertNBFExpressionTokens(const NBFExpressionTokenVector& nbfTokens,
                                    const NCExpression* expression, Sink&& sink);
    void releaseFoundationTokens();
    bool analysesIn(NBFFunctionListRef functions, NBFVariableListRef variables,
                    NBFWordOperatorListRef words, NBFUnitCollectionRef units) const;

    // The tokens while held. Every line of a document has its tokenized expressions, and most
    // hold no tokens most of the time: the lists take no room in them then.
    struct Held {
        std::vector<std::shared_ptr<NCExpressionToken>> tokenArray;
        NBFExpressionTokenVector expressionTokens;  // each retained
    };
    Held& held();

    std::weak_ptr<NCExpression> m_expression;
    uint64_t variableListStateIndicator = 0;
    bool m_enableCommentParsing = true;
    bool m_hasTokens = false;
    // The foundation tokens are adopted; the expression tokens are not yet made from them.
    bool m_convertsOnRequest = false;
    std::unique_ptr<Held> m_held;
    std::shared_ptr<NCVariableList> m_variableList;
    std::shared_ptr<NCUnitCollection> m_unitManager;
    std::shared_ptr<NCWordOperatorList> m_wordOperators;
    std::shared_ptr<NCFunctionList> m_functions;
    std::shared_ptr<NCSimpleTokenizedExpression> m_scannedTokens;
};

#endif
