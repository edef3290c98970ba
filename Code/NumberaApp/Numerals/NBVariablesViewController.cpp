/*
 * Builds the variables panel out of a Qt table model and its controller. The model keeps no rows
 * of its own: as a friend it reads the controller's `m_variables` vector directly. The controller
 * fills that vector from the environment's variables manager and sorts it. A cell edit goes from
 * `setData` to `tableViewSetObjectValue`, then to `setEnabled`, `setName` or `setValue`, which
 * push commands onto the undo stack. After that the panel reloads and reselects the edited
 * variable. Manager notifications call `reloadContent` and `reloadView` as well, so changes made
 * elsewhere show up in the table.
 */
#include "NBVariablesViewController.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBEnvironmentController.h"
#include "NBPanelUndoCommand.h"
#include "NCEvaluator.h"
#include "NCExpression.h"
#include "NCVariable.h"
#include "NKNotifications.h"
#include "NKVariablesManager.h"
#include "NSError.h"
#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

// An absent value becomes an empty string, both on screen and as a sort key, so unnamed variables
// sort together with empty names.
QString text(const std::optional<std::u16string>& value) {
    return value ? NBAppResources::toQString(*value) : QString();
}

}  // namespace

class NBVariablesTableModel : public QAbstractTableModel {
  public:
    explicit NBVariablesTableModel(NBVariablesViewController& panel)
        : QAbstractTableModel(&panel), m_panel(panel) {}

    // The model holds no data, so nothing is changed between the two calls. The reset only makes
    // the attached views ask again for the row count and the cells, both of which are read from
    // `m_variables`.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_panel.m_variables.size());
    }
    // The three columns are the controller's `EnabledColumn`, `NameColumn` and `ValueColumn`.
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        // A view can still hold an index for a row that the latest reload removed, so such a row
        // answers with no data.
        if (!index.isValid() || index.row() >= rowCount({})) return {};
        const auto& variable = m_panel.m_variables[static_cast<size_t>(index.row())];
        switch (index.column()) {
            case NBVariablesViewController::EnabledColumn:
                // The enabled column shows only a checkbox, so it answers the check-state role and
                // nothing else.
                if (role == Qt::CheckStateRole)
                    return variable->enabled() ? Qt::Checked : Qt::Unchecked;
                return {};
            case NBVariablesViewController::NameColumn:
                if (role == Qt::DisplayRole || role == Qt::EditRole) return text(variable->name());
                return {};
            case NBVariablesViewController::ValueColumn:
                if (role == Qt::DisplayRole || role == Qt::EditRole)
                    return text(variable->displayValue());
                return {};
            default:
                return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
            case NBVariablesViewController::EnabledColumn:
                // The checkbox column has no title.
                return QString();
            case NBVariablesViewController::NameColumn:
                return localized(u"Name");
            case NBVariablesViewController::ValueColumn:
                return localized(u"Value");
        }
        return {};
    }
    // The checkbox column is toggled rather than edited, and every other column opens an editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == NBVariablesViewController::EnabledColumn)
            flags |= Qt::ItemIsUserCheckable;
        else
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid()) return false;
        QVariant given = value;
        if (index.column() == NBVariablesViewController::EnabledColumn) {
            if (role != Qt::CheckStateRole) return false;
            // A check state turns into a bool, so Qt::Checked becomes true and Qt::Unchecked
            // becomes false, which is what `setEnabled` expects.
            given = value.toInt() == Qt::Checked;
        } else if (role != Qt::EditRole) {
            return false;
        }
        // The edit is reported as handled even when the controller refuses it with an alert,
        // because the controller reloads and redraws the rows on its own either way.
        m_panel.tableViewSetObjectValue(given, index.column(), index.row());
        return true;
    }
    // Only the sort state is stored in the panel; `reloadContent` reorders `m_variables`, and the
    // model simply reads the new order.
    void sort(int column, Qt::SortOrder order) override {
        m_panel.setSort(column, order);
        m_panel.reloadContent();
        m_panel.reloadView();
    }

  private:
    NBVariablesViewController& m_panel;
};

NBVariablesViewController::NBVariablesViewController(NBEnvironmentController& environment,
                                                     QWidget* parent)
    : NBNumbersViewController(parent), m_environment(environment) {
    setObjectName(QStringLiteral("variablesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The model has to exist before the table that shows it.
    m_model = new NBVariablesTableModel(*this);
    QTableView* table = makeTableView(
        QStringLiteral("variablesTable"), m_model, QAbstractItemView::ExtendedSelection,
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
            QAbstractItemView::SelectedClicked,
        {28, 160});
    // The checkbox column keeps a fixed width when the user drags the headers.
    table->horizontalHeader()->setSectionResizeMode(EnabledColumn, QHeaderView::Fixed);
    // Clicking the checkbox header does not sort, which matches `reloadContent` sorting only by
    // name or value.
    sortOnHeaderClicks([](int column) { return column != EnabledColumn; });
    offerDeleteOnRightClick();
    layout->addWidget(table);

    // Edits of the list elsewhere (stocks, documents, migration) show at once.
    auto& center = NotificationCenter::defaultCenter();
    // Each of these notifications triggers a full reload, so the table follows changes made by
    // other parts of the program.
    for (const char* name : {NKVariablesLocaleChanged, NKVariableWasAdded, NKVariableWasRemoved,
                             NKVariableWasModified, NKVariableWasMoved})
        m_observers.push_back(
            center.addObserver(name, nullptr, MainQueue::shared(), [this](const NSNotification&) {
                reloadContent();
                reloadView();
            }));
    // Fills the rows once, before any notification has arrived.
    reloadContent();
}

// Every observer captured `this`, so each one is removed here to keep a late notification from
// reaching a destroyed panel.
NBVariablesViewController::~NBVariablesViewController() {
    for (const auto& token : m_observers) NotificationCenter::defaultCenter().removeObserver(token);
}

// This is null when the environment controller has no environment, and every caller checks for
// that before using it.
std::shared_ptr<NKVariablesManager> NBVariablesViewController::manager() const {
    auto environment = m_environment.environment();
    return environment ? environment->variablesManager() : nullptr;
}

QString NBVariablesViewController::modelTypeName() const { return localized(u"variable"); }

void NBVariablesViewController::reloadContent() {
    auto variables = manager();
    std::vector<std::shared_ptr<NCVariable>> list;
    if (variables) list = variables->variables();
    // With no sort column, or with the enabled column, the manager's own order is kept. A stable
    // sort keeps that order among equal keys. For example, when sorting descending, the comparator
    // returns `order > 0`, so "b" comes before "a".
    if (sortColumn() == NameColumn || sortColumn() == ValueColumn) {
        const bool byName = sortColumn() == NameColumn;
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            const QString left = byName ? text(a->name()) : text(a->displayValue());
            const QString right = byName ? text(b->name()) : text(b->displayValue());
            const int order = QString::localeAwareCompare(left, right);
            return ascending ? order < 0 : order > 0;
        });
    }
    // The same variables in the same order: the rows only draw their values anew (the model
    // reads them from the variables), and an editor open on one of them (the name of a
    // variable just added, its text selected) stays as it is.
    if (list == m_variables) {
        if (tableView()) tableView()->viewport()->update();
        return;
    }
    // The vector is replaced through the base class helper, which keeps the selection and resets
    // the model via the callback.
    replaceRowsKeepingSelection(m_variables, std::move(list), [this] { m_model->reset(); });
}

void NBVariablesViewController::reloadView() { NBNumbersViewController::reloadView(); }

bool NBVariablesViewController::canRemove() const { return !rowsToRemove().isEmpty(); }

// Does nothing for a variable that is not listed. Otherwise it selects the whole row, makes the
// name cell current without changing that selection, and scrolls to it.
void NBVariablesViewController::selectVariable(const std::shared_ptr<NCVariable>& variable) {
    auto found = std::find(m_variables.begin(), m_variables.end(), variable);
    if (found == m_variables.end()) return;
    const int row = static_cast<int>(found - m_variables.begin());
    tableView()->selectionModel()->select(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tableView()->selectionModel()->setCurrentIndex(m_model->index(row, NameColumn),
                                                   QItemSelectionModel::NoUpdate);
    tableView()->scrollTo(m_model->index(row, NameColumn));
}

void NBVariablesViewController::addAction() {
    auto variables = manager();
    if (!variables) return;
    // Gets a new variable from the manager's `standardVariable`.
    auto variable = variables->standardVariable();
    addVariables({variable});
    reloadContent();
    reloadView();
    // The variable may still be missing from the list if `addVariables` returned early, for
    // example because there is no undo stack, and in that case nothing is selected or edited.
    if (std::find(m_variables.begin(), m_variables.end(), variable) == m_variables.end()) return;
    selectVariable(variable);
    tableView()->setFocus();
    // The row is looked up in `m_variables` again here, and that row is where the name editor
    // opens.
    const int row = static_cast<int>(std::find(m_variables.begin(), m_variables.end(), variable) -
                                     m_variables.begin());
    tableView()->edit(m_model->index(row, NameColumn));
}

void NBVariablesViewController::removeAction() {
    // The variables are collected before anything is removed, because removal shifts the rows, and
    // rows outside the list are skipped.
    std::vector<std::shared_ptr<NCVariable>> chosen;
    for (int row : rowsToRemove())
        if (row >= 0 && row < static_cast<int>(m_variables.size()))
            chosen.push_back(m_variables[static_cast<size_t>(row)]);
    removeVariables(chosen);
    reloadContent();
    reloadView();
}

void NBVariablesViewController::addVariables(
    const std::vector<std::shared_ptr<NCVariable>>& variables) {
    auto manager = this->manager();
    // An empty list, a missing manager or a missing undo stack pushes nothing.
    if (variables.empty() || !manager || !undoManager()) return;
    const QString name =
        variables.size() == 1 ? localized(u"Add Variable") : localized(u"Add Variables");
    // Both lambdas capture the manager and the list by value, so undo and redo still reach the
    // same variables after the panel's own list has changed.
    undoManager()->push(new NBPanelUndoCommand(
        name,
        [manager, variables] {
            for (const auto& variable : variables) manager->addVariable(variable);
        },
        [manager, variables] {
            for (const auto& variable : variables) manager->deleteVariable(variable);
        }));
}

void NBVariablesViewController::removeVariables(
    const std::vector<std::shared_ptr<NCVariable>>& variables) {
    auto manager = this->manager();
    if (variables.empty() || !manager || !undoManager()) return;
    const QString name =
        variables.size() == 1 ? localized(u"Remove Variable") : localized(u"Remove Variables");
    // This is the mirror of `addVariables`: redo deletes the variables and undo adds them back
    // through the manager.
    undoManager()->push(new NBPanelUndoCommand(
        name,
        [manager, variables] {
            for (const auto& variable : variables) manager->deleteVariable(variable);
        },
        [manager, variables] {
            for (const auto& variable : variables) manager->addVariable(variable);
        }));
}

void NBVariablesViewController::setEnabled(bool enabled,
                                           const std::shared_ptr<NCVariable>& variable) {
    if (!variable || !undoManager()) return;
    // The state before the change is captured here so that undo can restore it. A command is
    // pushed even when the state does not change.
    const bool old = variable->enabled();
    // The menu names what undoing takes back: a disabling is not an enabling.
    undoManager()->push(new NBPanelUndoCommand(
        localized(enabled ? u"Enable Variable" : u"Disable Variable"),
        [variable, enabled] { variable->setEnabled(enabled); },
        [variable, old] { variable->setEnabled(old); }));
}

bool NBVariablesViewController::setName(const QString& name,
                                        const std::shared_ptr<NCVariable>& variable) {
    auto manager = this->manager();
    if (!variable || !manager || !undoManager()) return false;
    const std::u16string old = variable->name().value_or(u"");
    NSError error;
    // Applying is how a clash with another variable shows; the stack then records it.
    if (!manager->renameVariable(variable, NBAppResources::toU16(name), &error)) {
        showAlert(error);
        return false;
    }
    // The name is read back from the variable so that the command records what was actually
    // stored, and when it matches the old name no undo entry is made.
    const std::u16string renamed = variable->name().value_or(u"");
    if (renamed == old) return true;
    undoManager()->push(new NBPanelUndoCommand(
        localized(u"Rename Variable"), [variable, renamed] { variable->changeName(renamed); },
        [variable, old] { variable->changeName(old); }, true));
    return true;
}

bool NBVariablesViewController::setValue(const QString& text,
                                         const std::shared_ptr<NCVariable>& variable) {
    auto manager = this->manager();
    if (!variable || !manager || !undoManager()) return false;
    // A variable without a display value is given "1.0" on undo.
    const std::u16string old = variable->displayValue().value_or(u"1.0");
    NSError error;
    // Only a value is stored: an error result would leave the variable unusable.
    if (!manager->setValueOfVariable(variable, NBAppResources::toU16(text), &error)) {
        showAlert(error);
        return false;
    }
    const std::u16string given = NBAppResources::toU16(text);
    undoManager()->push(new NBPanelUndoCommand(
        localized(u"Set Variable Value"),
        [manager, variable, given] { manager->setValueOfVariable(variable, given, nullptr); },
        [manager, variable, old] { manager->setValueOfVariable(variable, old, nullptr); }, true));
    return true;
}

bool NBVariablesViewController::variableNameWouldClashWithUnit(const QString& name,
                                                               NSError*) const {
    auto evaluator = NCEvaluator::sharedEvaluator();
    if (!evaluator || name.isEmpty()) return false;
    // The name is evaluated after a one, so a name such as "kg" becomes the expression "1 kg". If
    // that gives a value with a unit, the clash is only logged.
    auto result =
        evaluator->evaluateExpression(NCExpression::create(u"1 " + NBAppResources::toU16(name)));
    if (result && result->resultType() == NCResultTypeValue && result->unit()) {
        const auto unitName = result->unitString();
        Diagnostics::error("Clash with " +
                           NBAppResources::toQString(unitName.value_or(u"")).toStdString());
    }
    return false;
}

void NBVariablesViewController::tableViewSetObjectValue(const QVariant& value, int column,
                                                        int row) {
    // An edit for a row that no longer exists is ignored.
    if (row < 0 || row >= static_cast<int>(m_variables.size())) return;
    // The variable is held by its own pointer, because the reload below replaces `m_variables` and
    // may move it to a different row.
    const auto variable = m_variables[static_cast<size_t>(row)];
    switch (column) {
        case EnabledColumn:
            setEnabled(value.toBool(), variable);
            break;
        case NameColumn: {
            const QString name = value.toString();
            if (!variableNameWouldClashWithUnit(name, nullptr)) {
                NSError error;
                // A name that fails validation only shows an alert, and `setName` is never called
                // for it.
                if (NCVariable::validateName(NBAppResources::toU16(name), &error))
                    setName(name, variable);
                else
                    showAlert(error);
            }
            break;
        }
        case ValueColumn:
            setValue(value.toString(), variable);
            break;
        default:
            break;
    }
    // The panel reloads after every edit, even a refused one, and reselects the variable so the
    // selection follows it to its new sorted row.
    reloadContent();
    reloadView();
    selectVariable(variable);
}

void NBVariablesViewController::showAlert(const NSError& error) {
    // An earlier alert is deleted later rather than at once, and its `destroyed` signal then fires
    // after `m_alert` already points to the new one.
    if (m_alert) m_alert->deleteLater();
    m_alert = new QMessageBox(QMessageBox::Warning, QString(),
                              NBAppResources::toQString(error.localizedDescription),
                              QMessageBox::Ok, window());
    m_alert->setObjectName(QStringLiteral("variableAlert"));
    m_alert->setInformativeText(NBAppResources::toQString(error.localizedRecoverySuggestion));
    m_alert->setWindowModality(Qt::WindowModal);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alert, &QObject::destroyed, this, [this](QObject* gone) {
        // The pointer is cleared only if the alert being destroyed is still the current one.
        if (gone == m_alert) m_alert = nullptr;
    });
    // `open` returns at once, and the alert stays modal to this window only.
    m_alert->open();
}
