// The base of the numerals window's panels: what the window may ask of the panel it shows —
// its content, its table, the add button and the bottom bar's accessory, removal and undo —
// and the table and accessory every panel builds alike.
#ifndef NUMBERA_APP_NB_NUMBERS_VIEW_CONTROLLER_H
#define NUMBERA_APP_NB_NUMBERS_VIEW_CONTROLLER_H

#include <QAbstractItemView>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractItemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QUndoStack;

class NBNumbersViewController : public QWidget {
    Q_OBJECT

  public:
    explicit NBNumbersViewController(QWidget* parent = nullptr) : QWidget(parent) {}

    // Refills the panel's model from the environment.
    virtual void reloadContent() {}
    // Redisplays; the base redraws the table.
    virtual void reloadView();
    virtual bool showsAddButton() const { return false; }
    // Whether removing applies now.
    virtual bool canRemove() const { return false; }
    // The word for one item, used in the add button's tool tip.
    virtual QString modelTypeName() const { return {}; }
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    // A widget for the bottom bar; null for none. Owned by the panel.
    virtual QWidget* accessoryView() { return m_updateAccessory.view; }
    virtual void addAction() {}
    virtual void removeAction() {}

    // The stack the panel's edits go to; none until the window gives one.
    QUndoStack* undoManager() const { return m_undoStack; }
    void setUndoManager(QUndoStack* stack) { m_undoStack = stack; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    QTableView* tableView() const { return m_tableView; }
    // The update accessory's parts; null in a panel without one.
    QPushButton* updateButton() const { return m_updateAccessory.updateButton; }
    QLabel* statusField() const { return m_updateAccessory.statusField; }
    QProgressBar* progressIndicator() const { return m_updateAccessory.progressIndicator; }
    void setClickedRowForTesting(int row) { setClickedRow(row); }

  protected:
    // The bottom bar's accessory of a panel whose data comes from a web service: a progress
    // bar, a status text and the update button, hidden until the window shows it.
    struct UpdateAccessory {
        QWidget* view = nullptr;
        QProgressBar* progressIndicator = nullptr;
        QLabel* statusField = nullptr;
        QPushButton* updateButton = nullptr;
    };
    // Made once, in the panel's constructor.
    void makeUpdateAccessory(const QString& objectName, const QString& buttonTitle);
    // While an update runs the button is off, titled as the update, and the progress turns in
    // place of the status.
    void showUpdateRunning(const QString& buttonTitle);
    // An update ended: the button is on again, the status tells the outcome, the progress stops.
    void showUpdateFinished(const QString& buttonTitle, const QString& status, bool statusVisible);

    // The panel's table of whole rows: the leading columns at the widths given, the last one
    // stretched, no row numbers and no sort indicator until a header is clicked.
    QTableView* makeTableView(const QString& objectName, QAbstractItemModel* model,
                              QAbstractItemView::SelectionMode selectionMode,
                              QAbstractItemView::EditTriggers editTriggers,
                              std::initializer_list<int> columnWidths);
    // A click on a header sorts by its column, ascending first and turned over by a second
    // click, through the model's sort(); columns the test refuses are never sorted.
    void sortOnHeaderClicks(const std::function<bool(int column)>& sortable = {});
    // The column sorted by (-1 for none) and its order; the model's sort() records them.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSort(int column, Qt::SortOrder order) {
        m_sortColumn = column;
        m_sortOrder = order;
    }
    // A right click on a row offers "Delete", which removes it with the selection.
    void offerDeleteOnRightClick();
    // The rows become the new items; the selection stays on the same items.
    template <class Item>
    void replaceRowsKeepingSelection(std::vector<Item>& rows, std::vector<Item> items,
                                     const std::function<void()>& resetModel);

    // A right-click on the table keeps its selection: the context menu acts on the selection
    // and the clicked row together.
    void setTableView(QTableView* table);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rows the user chose: the selection, plus the row under a context click when it is not
    // selected.
    QList<int> rowsToRemove() const;
    // The row a context click landed on; -1 when none.
    int clickedRow() const { return m_clickedRow; }
    void setClickedRow(int row) { m_clickedRow = row; }

  private:
    QList<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);

    QTableView* m_tableView = nullptr;
    QUndoStack* m_undoStack = nullptr;
    UpdateAccessory m_updateAccessory;
    bool m_active = false;
    int m_clickedRow = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

template <class Item>
void NBNumbersViewController::replaceRowsKeepingSelection(std::vector<Item>& rows,
                                                          std::vector<Item> items,
                                                          const std::function<void()>& resetModel) {
    std::vector<Item> selected;
    for (int row : selectedRows())
        if (row < static_cast<int>(rows.size())) selected.push_back(rows[static_cast<size_t>(row)]);
    rows = std::move(items);
    resetModel();
    std::vector<int> kept;
    for (const Item& item : selected) {
        auto found = std::find(rows.begin(), rows.end(), item);
        if (found != rows.end()) kept.push_back(static_cast<int>(found - rows.begin()));
    }
    selectRows(kept);
}

#endif
