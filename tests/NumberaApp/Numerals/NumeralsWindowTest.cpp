// The numerals window and its variables panel: the panel chosen last comes back, the list and
// the shown panel agree, a new variable reaches the documents at once, bad names and values
// are refused with an alert, and removing and undoing move whole selections.
#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include "DocumentWindowSupport.h"
#include "NBCurrenciesViewController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBMenuController.h"
#include "NBStocksViewController.h"
#include "NBTextView.h"
#include "NBVariablesViewController.h"
#include "NCVariable.h"
#include "NumeralsTestSupport.h"

namespace {

// Converts the variable's name to a QString; a variable with no name gives the converted empty
// string, so it matches no non-empty name in variableNamed.
QString nameOf(const std::shared_ptr<NCVariable>& variable) {
    return NBAppResources::toQString(variable->name().value_or(u""));
}

// Scans panel.variables() in order and returns the first match, so with duplicate names the
// earliest row wins; nullptr means no such variable, which the removal test relies on.
std::shared_ptr<NCVariable> variableNamed(NBVariablesViewController& panel, const QString& name) {
    for (const auto& variable : panel.variables())
        if (nameOf(variable) == name) return variable;
    return nullptr;
}

// Finds the variable by shared_ptr equality, which compares the stored pointers rather than the
// names, and returns its index in variables(), which the tests use as the table row, or -1 if
// absent.
int rowOf(NBVariablesViewController& panel, const std::shared_ptr<NCVariable>& variable) {
    const auto& list = panel.variables();
    const auto found = std::find(list.begin(), list.end(), variable);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

class NumeralsWindow : public NumeralsTest {};

TEST_F(NumeralsWindow, FreshSettingsShowTheVariablesPanelAndTheLastPanelComesBack) {
    // The registered default names the variables panel: a first opening is no fault.
    LogRecorder log;
    // The LogRecorder is created before opening, so any fault logged while choosing the initial
    // panel is caught.
    NBNumeralsWindowController* window = openNumerals();
    EXPECT_FALSE(log.contains("[fault] Bug: No Numerals View Controller Selected"));
    EXPECT_EQ(window->activeViewController(), window->variablesViewController());
    QListWidget* list = window->categoriesTableView();
    // Rows follow this order, so row 2 below picks the currencies panel and row 1 the stocks
    // panel.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Variables");
    EXPECT_EQ(list->item(1)->text(), "Stocks");
    EXPECT_EQ(list->item(2)->text(), "Currencies");
    EXPECT_EQ(list->currentRow(), 0);
    // The add button's container is shown with the variables panel and hidden once the currencies
    // panel is chosen.
    EXPECT_FALSE(window->addButtonContainer()->isHidden());
    EXPECT_EQ(window->addButton()->toolTip(), "Add new variable");
    saveScreenshot(window, "numerals-variables-panel");

    // Choosing in the list and switching in code leave list and panel in agreement.
    list->setCurrentRow(2);
    EXPECT_EQ(window->activeViewController(), window->currenciesViewController());
    EXPECT_TRUE(window->addButtonContainer()->isHidden());
    // Choosing in the list stores the pane's key at once; switching in code stores it too, as
    // checked after setActiveViewController.
    EXPECT_EQ(settings().stringForKey("NBSelectedNumeralsPane"), u"NBCurrenciesPane");
    window->setActiveViewController(window->stocksViewController());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(window->stocksViewController()->isActive());
    EXPECT_FALSE(window->currenciesViewController()->isActive());
    EXPECT_EQ(settings().stringForKey("NBSelectedNumeralsPane"), u"NBStocksPane");
    quit();

    // A fresh recorder, so only the second opening's log is searched.
    LogRecorder second;
    window = openNumerals();
    EXPECT_EQ(window->activeViewController(), window->stocksViewController());
    EXPECT_FALSE(second.contains("[fault] Bug: No Numerals View Controller Selected"));
}

TEST_F(NumeralsWindow, AStoredPaneThatNoLongerExistsFallsBackToTheVariables) {
    // A stored key that names no panel forces the fallback path that logs the fault.
    settings().setObject("NBSelectedNumeralsPane", std::u16string(u"NBFormerPane"));
    LogRecorder log;
    NBNumeralsWindowController* window = openNumerals();
    EXPECT_EQ(window->activeViewController(), window->variablesViewController());
    EXPECT_TRUE(log.contains("[fault] Bug: No Numerals View Controller Selected"));
}

TEST_F(NumeralsWindow, TheCategoryListGivesWayBeforeThePanelSide) {
    NBNumeralsWindowController* window = openNumerals();
    // Events are pumped after each resize so that the splitter has laid out its panes before its
    // sizes are read.
    window->resize(window->minimumWidth(), 400);
    pumpEventsFor(30);
    const QList<int> sizes = window->splitView()->sizes();
    // Index 1 is the panel side and index 0 the category list; at minimum width both must still
    // meet their minimum widths.
    EXPECT_GE(sizes[1], NBNumeralsWindowController::kPanelMinimumWidth);
    EXPECT_GE(sizes[0], NBNumeralsWindowController::kCategoryListMinimumWidth);
    window->resize(1000, 400);
    pumpEventsFor(30);
    // Widening goes to the panel side; the list keeps its width.
    EXPECT_EQ(window->splitView()->sizes()[0], sizes[0]);
}

TEST_F(NumeralsWindow, ANewVariableReachesAnOpenDocumentAtOnce) {
    NBNumeralsWindowController* numerals = openNumerals();
    NBDocumentWindow* document = app()->documents().newDocument();
    // The line is typed while no variable named rate exists, so its first answer cannot yet be 20.
    QTest::keyClicks(document->textView(), "100 * rate");
    ASSERT_TRUE(pumpEventsUntil([&] { return !answerTexts(document->document()).isEmpty(); }));
    EXPECT_NE(answerTexts(document->document()).value(0), "20");

    NBVariablesViewController* panel = numerals->variablesViewController();
    // The count before adding; one click must add exactly one variable.
    const size_t before = panel->variables().size();
    numerals->addButton()->click();
    ASSERT_EQ(panel->variables().size(), before + 1);
    // The new row is selected and its name open for editing.
    const QModelIndexList selected = panel->tableView()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The name editor is a QLineEdit opened inside the table's viewport, found there rather than
    // through the panel.
    QLineEdit* editor = panel->tableView()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // Equal selected and full text means the whole name is selected, ready to be typed over.
    EXPECT_EQ(editor->selectedText(), editor->text());
    EXPECT_EQ(panel->tableView()->currentIndex().column(), NBVariablesViewController::NameColumn);
    EXPECT_EQ(numerals->undoStack()->undoText(), "Add Variable");
    // Escape closes the editor without committing, so only the setData calls below change the
    // variable.
    QTest::keyClick(editor, Qt::Key_Escape);
    pumpEventsFor(20);

    // The row is read from the selection before renaming; later indexes come from rowOf because a
    // rename can re-sort the list and move the variable.
    const int row = selected.first().row();
    auto added = panel->variables()[static_cast<size_t>(row)];
    QAbstractItemModel* model = panel->tableView()->model();
    // Editing through the model takes the same path as an edit made in the table.
    ASSERT_TRUE(model->setData(model->index(row, NBVariablesViewController::NameColumn), "rate"));
    ASSERT_TRUE(model->setData(
        model->index(rowOf(*panel, added), NBVariablesViewController::ValueColumn), "0.2"));
    EXPECT_EQ(nameOf(added), "rate");
    EXPECT_EQ(numerals->undoStack()->undoText(), "Set Variable Value");
    // The check box: undoing a disabling names the disabling.
    ASSERT_TRUE(
        model->setData(model->index(rowOf(*panel, added), NBVariablesViewController::EnabledColumn),
                       int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(numerals->undoStack()->undoText(), "Disable Variable");
    ASSERT_TRUE(
        model->setData(model->index(rowOf(*panel, added), NBVariablesViewController::EnabledColumn),
                       int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(numerals->undoStack()->undoText(), "Enable Variable");
    // 100 * rate with rate 0.2 gives 20; the loop waits because documents are recalculated only as
    // events are processed.
    ASSERT_TRUE(pumpEventsUntil([&] { return answerTexts(document->document()).value(0) == "20"; }))
        << answerTexts(document->document()).join('|').toStdString();
    // The edited row stays selected where the sort put it.
    EXPECT_EQ(panel->tableView()->selectionModel()->selectedRows().value(0).row(),
              rowOf(*panel, added));

    // Undoing the value through the application's group brings the old answer back.
    app()->undoGroup().setActiveStack(numerals->undoStack());
    // undo() acts on the group's active stack, so the numerals stack is made active first rather
    // than whichever stack was active before.
    app()->undoGroup().undo();
    ASSERT_TRUE(pumpEventsUntil([&] {
        return answerTexts(document->document()).value(0) == "100";
    })) << answerTexts(document->document()).join('|').toStdString();
}

TEST_F(NumeralsWindow, ABadNameOrValueIsRefusedWithAnAlertAndChangesNothing) {
    NBNumeralsWindowController* numerals = openNumerals();
    NBVariablesViewController* panel = numerals->variablesViewController();
    // The variable is added straight to the panel, and reloadContent then shows it in the table.
    auto variable = NCVariable::variableWithName(u"width", u"3", 0, nullptr);
    panel->addVariables({variable});
    panel->reloadContent();
    // Each refused edit must leave the undo stack at this count.
    const int undoCount = numerals->undoStack()->count();
    expectModalDialog(true);

    struct Row {
        int column;
        const char* value;
        const char* alert;
    };
    // Each entry gives the column edited, the text entered and the alert text expected.
    const Row rows[] = {
        {NBVariablesViewController::NameColumn, "two words",
         "A variable cannot have more than one word."},
        {NBVariablesViewController::NameColumn, "", "A variable must have a name."},
        {NBVariablesViewController::ValueColumn, "1/0", "Invalid value"},
        {NBVariablesViewController::ValueColumn, "hello", "Invalid value"},
    };
    for (const Row& row : rows) {
        // Labels each failure with the input that caused it.
        SCOPED_TRACE(row.value);
        // Calls the panel's setter directly with the variable's current row, the same entry point
        // a table edit reaches.
        panel->tableViewSetObjectValue(QString::fromUtf8(row.value), row.column,
                                       rowOf(*panel, variable));
        QMessageBox* alert = panel->alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text(), QString::fromUtf8(row.alert));
        if (row.column == NBVariablesViewController::NameColumn)
            saveScreenshot(numerals, "numerals-variable-name-alert");
        // The alert is closed before the checks, so each row starts with no alert open.
        alert->close();
        pumpEventsFor(20);
        // Name, value and undo count all unchanged show that the refused edit was not partly
        // applied.
        EXPECT_EQ(nameOf(variable), "width");
        EXPECT_EQ(variable->displayValue(), u"3");
        EXPECT_EQ(numerals->undoStack()->count(), undoCount);
    }
    expectModalDialog(false);
}

TEST_F(NumeralsWindow, ANameThatIsAlsoAUnitIsLoggedAndAllowed) {
    NBNumeralsWindowController* numerals = openNumerals();
    NBVariablesViewController* panel = numerals->variablesViewController();
    // Named "length" so that the rename below is the change under test.
    auto variable = NCVariable::variableWithName(u"length", u"3", 0, nullptr);
    panel->addVariables({variable});
    panel->reloadContent();
    LogRecorder log;
    panel->tableViewSetObjectValue("metres", NBVariablesViewController::NameColumn,
                                   rowOf(*panel, variable));
    EXPECT_EQ(nameOf(variable), "metres");
    EXPECT_EQ(numerals->undoStack()->undoText(), "Rename Variable");
    // The clash is only logged: the rename is still made and recorded for undo.
    EXPECT_TRUE(log.contains("Clash with metre")) << "no clash logged";
}

TEST_F(NumeralsWindow, RemovingSelectedRowsAndTheClickedRowUndoesAsOne) {
    NBNumeralsWindowController* numerals = openNumerals();
    NBVariablesViewController* panel = numerals->variablesViewController();
    // Four variables, each added by a separate call, all with value 1.
    for (const char16_t* name : {u"alpha", u"beta", u"gamma", u"delta"})
        panel->addVariables({NCVariable::variableWithName(name, u"1", 0, nullptr)});
    panel->reloadContent();
    const size_t before = panel->variables().size();
    QItemSelectionModel* selection = panel->tableView()->selectionModel();
    // Select combined with Rows adds the whole row to the current selection without clearing it,
    // so alpha and gamma end up selected together.
    const auto select = [&](const char* name) {
        const int row = rowOf(*panel, variableNamed(*panel, name));
        selection->select(panel->tableView()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select("alpha");
    select("gamma");
    // A context click on an unselected row adds it to the selection's removal.
    panel->setClickedRowForTesting(rowOf(*panel, variableNamed(*panel, "delta")));
    EXPECT_TRUE(numerals->validateDelete());
    numerals->deleteSelection();
    // Cleared so the clicked row does not count in the final validateDelete check.
    panel->setClickedRowForTesting(-1);
    // Three removed: the two selected rows and the clicked one, all in one undo step.
    EXPECT_EQ(panel->variables().size(), before - 3);
    EXPECT_EQ(numerals->undoStack()->undoText(), "Remove Variables");
    for (const char* name : {"alpha", "gamma", "delta"})
        EXPECT_EQ(variableNamed(*panel, name), nullptr) << name;
    EXPECT_NE(variableNamed(*panel, "beta"), nullptr);

    // Edit > Undo in the active numerals window undoes through the application's group.
    numerals->activateWindow();
    // Activation is asynchronous, so the test waits up to 3000 ms for the window to become active
    // before checking the group's active stack.
    ASSERT_TRUE(pumpEventsUntil([&] { return QApplication::activeWindow() == numerals; }, 3000));
    EXPECT_EQ(app()->undoGroup().activeStack(), numerals->undoStack());
    // The menu's undo action acts through the application's undo group, so it restores all three
    // variables at once.
    app()->menuController().action("undo:")->trigger();
    EXPECT_EQ(panel->variables().size(), before);
    for (const char* name : {"alpha", "gamma", "delta"})
        EXPECT_NE(variableNamed(*panel, name), nullptr) << name;
    // Checks the shared variables store too, not only the panel's list.
    EXPECT_NE(variables()->variableNamed(u"gamma"), nullptr);

    // Nothing selected, nothing clicked: nothing to remove.
    selection->clearSelection();
    // With the clicked row already reset to -1 and the selection cleared, nothing is left to
    // remove.
    EXPECT_FALSE(numerals->validateDelete());
}

}  // namespace
