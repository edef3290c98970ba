/*
 * Shows the stocks manager's stocks in a three-column table. The user can add stocks through a
 * sheet, remove the selected rows, and start a price download whose progress and outcome appear in
 * the update accessory. reloadContent is the central step: it pulls the stocks from the manager,
 * sorts them by the chosen column, swaps them into m_stocks while keeping the selection, resets
 * the model, and puts the update controls back to idle. Add and remove edits go onto the shared
 * undo stack as commands that call the manager, and the manager's notifications then lead back to
 * reloadContent.
 */
#include "NBStocksViewController.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "NBEnvironmentController.h"
#include "NBInterfaceHelpers.h"
#include "NBNumeralsInterface.h"
#include "NBNumeralsRules.h"
#include "NBPanelUndoCommand.h"
#include "NKNotifications.h"
#include "NKStock.h"
#include "NKStocksManager.h"

using NBNumeralsInterface::localized;

namespace {

// A missing text becomes an empty string.
QString q(const std::optional<std::u16string>& text) {
    return text ? NBAppResources::toQString(*text) : QString();
}

// Used both for display and for sort comparisons, so the sort follows the text shown in each
// column.
QString columnText(const NKStock& stock, int column) {
    switch (column) {
        case NBStocksViewController::NameColumn:
            return q(stock.name());
        case NBStocksViewController::CompanyColumn:
            return q(stock.company());
        case NBStocksViewController::ValueColumn:
            return NBAppResources::toQString(stock.displayValue());
        default:
            return {};
    }
}

// Two stock objects with the same ticker count as the same stock here, even if they are different
// objects.
bool listed(const std::vector<std::shared_ptr<NKStock>>& stocks, const NKStock& stock) {
    return std::any_of(stocks.begin(), stocks.end(),
                       [&](const auto& other) { return other->ticker() == stock.ticker(); });
}

}  // namespace

// Holds no rows of its own: it reads the panel's m_stocks directly. reset is called after m_stocks
// is replaced, so views re-read everything.
class NBStocksTableModel : public QAbstractTableModel {
  public:
    explicit NBStocksTableModel(NBStocksViewController& panel)
        : QAbstractTableModel(&panel), m_panel(panel) {}
    void reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_panel.m_stocks.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : NBStocksViewController::ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is checked against the current list, which may have shrunk since the index was
        // made.
        if (!index.isValid() || index.row() >= rowCount({})) return {};
        const NKStock& stock = *m_panel.m_stocks[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole) return columnText(stock, index.column());
        if (role == Qt::TextAlignmentRole && index.column() == NBStocksViewController::ValueColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
            case NBStocksViewController::NameColumn:
                return localized(u"Name");
            case NBStocksViewController::CompanyColumn:
                return localized(u"Company");
            case NBStocksViewController::ValueColumn:
                return localized(u"Price");
            default:
                return QString();
        }
    }
    // Sorting is not done in the model. It stores the column and order on the panel, and
    // reloadContent sorts the whole list.
    void sort(int column, Qt::SortOrder order) override {
        m_panel.setSort(column, order);
        m_panel.reloadContent();
    }

  private:
    NBStocksViewController& m_panel;
};

// The table allows extended selection and no editing. Observers run on the main queue, and each
// token is kept so the destructor can remove it. The final reloadContent fills the table at
// creation.
NBStocksViewController::NBStocksViewController(NBEnvironmentController& environment,
                                               QWidget* parent)
    : NBNumbersViewController(parent), m_environment(environment) {
    setObjectName(QStringLiteral("stocksPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new NBStocksTableModel(*this);
    layout->addWidget(makeTableView(QStringLiteral("stocksTable"), m_model,
                                    QAbstractItemView::ExtendedSelection,
                                    QAbstractItemView::NoEditTriggers, {110, 220}));
    sortOnHeaderClicks();
    offerDeleteOnRightClick();

    makeUpdateAccessory(QStringLiteral("stocksAccessoryView"), localized(u"Update Prices"));
    connect(updateButton(), &QPushButton::clicked, this, [this] { updatePrices(); });

    auto& center = NotificationCenter::defaultCenter();
    // center is captured by reference; the helper is only used inside this constructor.
    const auto observe = [&](const char* name, std::function<void(const NSNotification&)> block) {
        m_observers.push_back(center.addObserver(name, nullptr, MainQueue::shared(), block));
    };
    observe(NKStocksLocaleChanged, [this](const NSNotification&) { reloadContent(); });
    observe(NKStocksWereAdded, [this](const NSNotification&) { reloadContent(); });
    observe(NKStocksWereRemoved, [this](const NSNotification&) { reloadContent(); });
    // Order matters: reloadContent sets IdleMode, so the updated mode has to be set after it.
    observe(NKStocksSuccessfulyUpdated, [this](const NSNotification&) {
        reloadContent();
        setUpdateButtonViewMode(UpdatedMode);
    });
    observe(NKStocksUpdatePartiallyFailed, [this](const NSNotification& notification) {
        reloadContent();
        // The failing tickers are stored before the mode changes, because the partial-failure text
        // is built from them.
        m_stocksThatFailedUpdating = notification.objectAs<std::vector<std::u16string>>();
        setUpdateButtonViewMode(PartiallyFailedMode);
    });
    observe(NKStocksUpdateFailed,
            [this](const NSNotification&) { setUpdateButtonViewMode(UpdateFailedMode); });
    reloadContent();
}

// Removing the observers stops blocks that capture this from running after destruction. The sheet
// is a child of the window, not of the panel, so it can outlive the panel; its delegate is cleared
// for that reason.
NBStocksViewController::~NBStocksViewController() {
    for (const auto& token : m_observers) NotificationCenter::defaultCenter().removeObserver(token);
    if (m_sheetController) m_sheetController->setDelegate(nullptr);
}

// Null when there is no environment; every caller checks.
std::shared_ptr<NKStocksManager> NBStocksViewController::manager() const {
    auto environment = m_environment.environment();
    return environment ? environment->fullStocksManager() : nullptr;
}

QString NBStocksViewController::modelTypeName() const { return localized(u"stock"); }

bool NBStocksViewController::canRemove() const { return !rowsToRemove().isEmpty(); }

bool NBStocksViewController::canUpdate() const {
    auto stocks = manager();
    return stocks && !stocks->stocks().empty();
}

// Each appearance starts idle, so the message from an earlier update is not shown again.
void NBStocksViewController::viewWillAppear() { setUpdateButtonViewMode(IdleMode); }

// Any column outside 0 to ColumnCount - 1 leaves the manager's order. stable_sort keeps the
// manager's order among equal texts. When descending, a pair counts as ordered when the locale
// comparison is positive.
void NBStocksViewController::reloadContent() {
    std::vector<std::shared_ptr<NKStock>> stocks;
    if (auto manager = this->manager()) stocks = manager->allStocks();
    const int column = sortColumn();
    if (column >= 0 && column < ColumnCount) {
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        std::stable_sort(stocks.begin(), stocks.end(), [&](const auto& a, const auto& b) {
            const int order =
                QString::localeAwareCompare(columnText(*a, column), columnText(*b, column));
            return ascending ? order < 0 : order > 0;
        });
    }
    replaceRowsKeepingSelection(m_stocks, std::move(stocks), [this] { m_model->reset(); });
    setUpdateButtonViewMode(IdleMode);
}

// Both the update button and the status text are shown only while there is at least one stock.
void NBStocksViewController::refreshUpdateControlsVisibility() {
    const bool visible = canUpdate();
    updateButton()->setVisible(visible);
    statusField()->setVisible(visible);
}

// Idle shows the last update time, or "Never Updated"; the finished modes show an outcome message;
// updating shows progress. adjustSize at the end lets the window place the accessory at its new
// size.
void NBStocksViewController::setUpdateButtonViewMode(int mode) {
    m_updateButtonViewMode = mode;
    refreshUpdateControlsVisibility();
    auto stocks = manager();
    const auto lastUpdate = stocks ? stocks->lastUpdateDate() : std::optional<NSTimeInterval>();
    const QString title = localized(u"Update Prices");
    switch (mode) {
        case IdleMode:
            updateButton()->setText(title);
            statusField()->setText(NBNumeralsInterface::lastUpdatedText(lastUpdate));
            break;
        case UpdateFailedMode:
            showUpdateFinished(title, localized(u"Prices could not be updated"), canUpdate());
            break;
        case UpdatedMode:
            showUpdateFinished(title, NBNumeralsInterface::lastUpdatedText(lastUpdate),
                               canUpdate());
            break;
        case PartiallyFailedMode:
            showUpdateFinished(
                title,
                q(NBNumeralsRules::partialFailureText(m_stocksThatFailedUpdating,
                                                      NBNumeralsRules::UpdatedValues::Prices)),
                canUpdate());
            break;
        case UpdatingMode:
            showUpdateRunning(localized(u"Updating Prices..."));
            break;
        default:
            break;
    }
    accessoryView()->adjustSize();
}

// Does nothing when there are no stocks. The outcome arrives later through the success or failure
// notifications.
void NBStocksViewController::updatePrices() {
    if (!canUpdate()) return;
    manager()->downloadLatestStockPrices();
    setUpdateButtonViewMode(UpdatingMode);
}

// The sheet is created once, as a child of the window, and reused. Its locale and start mode are
// set again on each opening.
void NBStocksViewController::addAction() {
    if (!m_sheetController) {
        m_sheetController = new NBAddStockSheetController(window());
        m_sheetController->setDelegate(this);
        connect(m_sheetController, &QDialog::finished, this, [this] { sheetDidEnd(); });
    }
    if (auto stocks = manager()) m_sheetController->setLocale(stocks->stockLocale());
    m_sheetController->setInterfaceMode(NBAddStockSheetController::StartMode);
    m_sheetController->open();
}

void NBStocksViewController::stockSheetControllerDidFinishWithStock(
    NBAddStockSheetController& sheet, const std::shared_ptr<NKStock>& stock) {
    // A null stock closes the sheet without adding anything. The visibility refresh matters
    // because the first stock added makes the update controls appear.
    if (stock) addStocks({stock});
    refreshUpdateControlsVisibility();
    sheet.done(QDialog::Accepted);
}

void NBStocksViewController::stockSheetControllerDidCancel(NBAddStockSheetController& sheet) {
    sheet.done(QDialog::Rejected);
}

// After the sheet closes, it is hidden and focus goes back to the table.
void NBStocksViewController::sheetDidEnd() {
    if (m_sheetController) m_sheetController->hide();
    tableView()->setFocus();
}

// Callers make sure the stock has a ticker before calling. Rows equal to the stock are selected,
// then a window-modal notice opens and deletes itself when closed.
void NBStocksViewController::tellAlreadyListed(const NKStock& stock) {
    const QString ticker = QString::fromStdU16String(*stock.ticker());
    for (size_t row = 0; row < m_stocks.size(); ++row)
        if (m_stocks[row] && *m_stocks[row] == stock) tableView()->selectRow(static_cast<int>(row));
    auto* alert = new QMessageBox(
        QMessageBox::Information, QString(),
        localized(u"“%@” is already in the list of stocks.").replace(QStringLiteral("%@"), ticker),
        QMessageBox::Ok, window());
    alert->setObjectName(QStringLiteral("stockAlreadyListedAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    NBOpenInFront(alert);
}

// Null stocks are dropped, as are stocks the manager already lists and repeats within the batch,
// all matched by ticker. Example: adding A, A and B, where B is already listed, keeps only one A.
void NBStocksViewController::addStocks(const std::vector<std::shared_ptr<NKStock>>& stocks) {
    auto manager = this->manager();
    if (stocks.empty() || !manager || !undoManager()) return;
    std::vector<std::shared_ptr<NKStock>> added;
    for (const auto& stock : stocks)
        if (stock && !listed(manager->stocks(), *stock) && !listed(added, *stock))
            added.push_back(stock);
    // The notice appears only when a single stock was passed; a batch with nothing new returns
    // silently.
    if (added.empty()) {
        // Nothing new: the user is told the stock is there already, and it is shown.
        if (stocks.size() == 1 && stocks.front() && stocks.front()->ticker())
            tellAlreadyListed(*stocks.front());
        return;
    }
    const QString name = added.size() == 1 ? localized(u"Add Stock") : localized(u"Add Stocks");
    // QUndoStack::push calls redo at once, so the stocks are added to the manager here.
    undoManager()->push(new NBPanelUndoCommand(
        name, [manager, added] { manager->addStocks(added); },
        [manager, added] { manager->removeStocks(added); }));
    // The added rows are found by pointer in the reloaded list and selected; any not found are
    // skipped, and the view scrolls to the last one selected.
    reloadContent();
    tableView()->clearSelection();
    int lastRow = -1;
    for (const auto& stock : added) {
        auto found = std::find(m_stocks.begin(), m_stocks.end(), stock);
        if (found == m_stocks.end()) continue;
        lastRow = static_cast<int>(found - m_stocks.begin());
        tableView()->selectionModel()->select(
            m_model->index(lastRow, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (lastRow >= 0) tableView()->scrollTo(m_model->index(lastRow, 0));
}

void NBStocksViewController::removeStocks(const std::vector<std::shared_ptr<NKStock>>& stocks) {
    auto manager = this->manager();
    if (stocks.empty() || !manager || !undoManager()) return;
    const QString name =
        stocks.size() == 1 ? localized(u"Remove Stock") : localized(u"Remove Stocks");
    // As in addStocks, push carries out the removal immediately.
    undoManager()->push(new NBPanelUndoCommand(
        name, [manager, stocks] { manager->removeStocks(stocks); },
        [manager, stocks] { manager->addStocks(stocks); }));
    // The selection is cleared before the reload, so none of it is carried into the new list.
    tableView()->clearSelection();
    reloadContent();
}

// Rows outside the current list are dropped. The visibility refresh hides the update controls once
// the last stock is gone.
void NBStocksViewController::removeAction() {
    std::vector<std::shared_ptr<NKStock>> chosen;
    for (int row : rowsToRemove())
        if (row >= 0 && row < static_cast<int>(m_stocks.size()))
            chosen.push_back(m_stocks[static_cast<size_t>(row)]);
    removeStocks(chosen);
    refreshUpdateControlsVisibility();
}
