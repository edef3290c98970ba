// Changes of the environment reach an open document through the lines that name what changed:
// a stock added, removed, and each undone and redone in the stocks panel, and a global
// variable's new value, evaluate the lines writing its name (and the lines reading those) and
// no other, however long the document; the answers are those of the document read anew.
#include <QUndoStack>
#include <map>
#include <set>

#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBGlobalActionController.h"
#include "NBStocksViewController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "NCVariable.h"
#include "NKStock.h"
#include "NumeralsTestSupport.h"

namespace {

// The lines evaluated while alive, by their text.
class EvaluatedLines {
  public:
    EvaluatedLines() {
        NCLineCollection::setPreEvaluationBlock(
            [this](NCLine& line) { m_texts.insert(line.expressionString().value_or(u"")); });
    }
    ~EvaluatedLines() { NCLineCollection::setPreEvaluationBlock(nullptr); }
    const std::set<std::u16string>& texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

  private:
    std::set<std::u16string> m_texts;
};

class EnvironmentChanges : public NumeralsTest {
  protected:
    // Every line's answer, as its complete value.
    std::vector<std::u16string> answers(NBDocumentWindow& window) {
        std::vector<std::u16string> all;
        const auto& lines = window.document().lineCollection();
        for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
            const auto result = lines->lineAtIndex(i)->result();
            all.push_back(result ? result->completeStringValue().value_or(u"-") : u"none");
        }
        return all;
    }
};

TEST_F(EnvironmentChanges, StocksAndVariablesEvaluateTheLinesNamingThemAlone) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    QStringList typed{"acme * 2", "rate + 1", "line1 + 10"};
    for (int i = 0; i < 40; ++i) typed << QString("%1 * 3").arg(i);
    NBDocumentWindow* window = windowWithTypedLines(typed);
    ASSERT_NE(window, nullptr);
    stocks()->setAutomaticallyDownloadsStockPrices(false);
    variables()->addVariableNamed(u"rate");
    app()->globalActions().showNumeralsWindow();
    NBNumeralsWindowController* numerals = app()->globalActions().numeralsWindowController();
    ASSERT_NE(numerals, nullptr);
    pumpEventsFor(50);
    const std::vector<std::u16string> without = answers(*window);

    auto stock = NKStock::stockWithCompany(u"Acme Inc.", u"ACME", u"50");
    stock->setName(std::u16string(u"acme"));
    NBStocksViewController* panel = numerals->stocksViewController();
    const auto& lines = window->document().lineCollection();
    EvaluatedLines evaluated;
    // The line naming the stock, and the line reading that line (its reference stored as a
    // token): nothing else.
    const std::set<std::u16string> namingAcme{
        lines->lineAtIndex(0)->expressionString().value_or(u""),
        lines->lineAtIndex(2)->expressionString().value_or(u"")};
    const auto expectOnly = [&](const std::set<std::u16string>& lines, const char* what) {
        pumpEventsFor(50);
        EXPECT_EQ(evaluated.texts(), lines) << what;
        evaluated.clear();
    };
    panel->addStocks({stock});
    expectOnly(namingAcme, "added");
    std::vector<std::u16string> with = answers(*window);
    EXPECT_EQ(with[0], u"100");
    EXPECT_EQ(with[2], u"110");
    numerals->undoStack()->undo();
    expectOnly(namingAcme, "undone");
    EXPECT_EQ(answers(*window), without);
    numerals->undoStack()->redo();
    expectOnly(namingAcme, "redone");
    EXPECT_EQ(answers(*window), with);
    panel->removeStocks({stock});
    expectOnly(namingAcme, "removed");
    EXPECT_EQ(answers(*window), without);
    numerals->undoStack()->undo();
    expectOnly(namingAcme, "removal undone");
    EXPECT_EQ(answers(*window), with);
    // Added again while listed: nothing changes, nothing is read.
    stocks()->addStocks({stock});
    expectOnly({}, "added again");

    // A global variable's new value: the line writing its name.
    ASSERT_TRUE(
        variables()->setValueOfVariable(variables()->variableNamed(u"rate"), u"4", nullptr));
    expectOnly({u"rate + 1"}, "a variable's value");
    EXPECT_EQ(answers(*window)[1], u"5");

    // Every answer is the one the document gets when read anew.
    const std::vector<std::u16string> shown = answers(*window);
    for (uint64_t i = 0; i < lines->countOfLines(); ++i) lines->lineAtIndex(i)->clearCaches();
    lines->evaluateLines();
    EXPECT_EQ(answers(*window), shown);
}

}  // namespace
