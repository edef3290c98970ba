/*
 * Reads a unit from text by evaluating the text with a foundation evaluator over the current unit
 * manager's foundation collection and wrapping the result's unit fraction in an NCValueUnit. The
 * manager can be swapped at any time under the mutex.
 */
#include "NCUnitStringParser.h"

#include "NBFEvaluator.h"
#include "NCUtilityFunctions.h"
#include "NCValueUnit.h"

NCUnitStringParser::NCUnitStringParser(std::shared_ptr<NCUnitCollection> unitManager,
                                       std::shared_ptr<NCWordOperatorList> wordOperators)
    : m_unitManager(std::move(unitManager)), m_wordOperators(std::move(wordOperators)) {}

std::shared_ptr<NCUnitCollection> NCUnitStringParser::unitManager() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unitManager;
}

void NCUnitStringParser::setUnitManager(std::shared_ptr<NCUnitCollection> unitManager) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unitManager = std::move(unitManager);
}

std::shared_ptr<NCUnit> NCUnitStringParser::unitFromString(const std::u16string& text) const {
    // One snapshot of the manager is taken, so a concurrent setUnitManager cannot change the
    // collection during evaluation, and the shared pointer keeps it alive until the call ends.
    std::shared_ptr<NCUnitCollection> manager = unitManager();
    // With no manager the evaluator gets a null collection.
    NBFEvaluatorRef evaluator =
        NBFEvaluatorCreate(manager ? manager->nbfUnitCollection() : nullptr);
    if (m_wordOperators)
        NBFEvaluatorSetWordOperatorList(evaluator, m_wordOperators->nbfWordOperatorList());
    NBFResultRef result =
        NBFEvaluatorEvaluateString(evaluator, NCNBFStringFromNSStringReference(text).get());
    std::shared_ptr<NCUnit> unit;
    // A result without a unit fraction, such as a plain number or a failed evaluation, leaves the
    // answer null.
    if (NBFUnitFractionRef fraction = NBFResultGetUnitFraction(result))
        unit = std::make_shared<NCValueUnit>(fraction);
    NBFResultRelease(result);
    NBFEvaluatorFree(evaluator);
    return unit;
}
