/*
 * Builds and drives the parts every numerals panel shares: its table of whole rows, sorting by
 * header clicks, the right-click Delete menu and the update accessory of progress bar, status text
 * and button. makeTableView passes its table to setTableView, which makes the panel the viewport's
 * event filter so right mouse presses never change the selection. offerDeleteOnRightClick records
 * the clicked row so that rowsToRemove can add it to the selection before removeAction runs.
 * sortOnHeaderClicks and offerDeleteOnRightClick read m_tableView without a check, so a table must
 * exist before either is called.
 */
#include "NBNumbersViewController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

#include "NBNumeralsInterface.h"

void NBNumbersViewController::setTableView(QTableView* table) {
    m_tableView = table;
    if (table) table->viewport()->installEventFilter(this);
}

bool NBNumbersViewController::eventFilter(QObject* watched, QEvent* event) {
    if (m_tableView && watched == m_tableView->viewport()) {
        const QEvent::Type type = event->type();
        // Press, release and double click of the right button are all swallowed, so none reaches
        // the view's selection handling; other buttons pass through.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            // The context menu still comes; only the selection stays as it was.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NBNumbersViewController::reloadView() {
    if (m_tableView) m_tableView->viewport()->update();
}

QList<int> NBNumbersViewController::selectedRows() const {
    // Empty when there is no table or no selection model yet.
    QList<int> rows;
    if (m_tableView && m_tableView->selectionModel())
        for (const QModelIndex& index : m_tableView->selectionModel()->selectedRows())
            rows << index.row();
    return rows;
}

void NBNumbersViewController::selectRows(const std::vector<int>& rows) {
    if (!m_tableView || !m_tableView->selectionModel()) return;
    // Each row is added to the current selection as a whole row; nothing is cleared first.
    for (int row : rows)
        m_tableView->selectionModel()->select(
            m_tableView->model()->index(row, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> NBNumbersViewController::rowsToRemove() const {
    QList<int> rows = selectedRows();
    // Example: selection {4, 1} and a context click on row 2 give {1, 2, 4}; a click on row 4 adds
    // nothing, since it is already selected.
    if (m_clickedRow >= 0 && !rows.contains(m_clickedRow)) rows << m_clickedRow;
    std::sort(rows.begin(), rows.end());
    return rows;
}

QTableView* NBNumbersViewController::makeTableView(const QString& objectName,
                                                   QAbstractItemModel* model,
                                                   QAbstractItemView::SelectionMode selectionMode,
                                                   QAbstractItemView::EditTriggers editTriggers,
                                                   std::initializer_list<int> columnWidths) {
    auto* table = new QTableView(this);
    table->setObjectName(objectName);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(selectionMode);
    table->setEditTriggers(editTriggers);
    // A row is one line high: a long text (a date in a narrow column) is cut, never wrapped.
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    int column = 0;
    // Widths go to the leading columns in order, from column 0; columns past the list keep their
    // default width.
    for (int width : columnWidths) table->horizontalHeader()->resizeSection(column++, width);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSortIndicatorShown(false);
    // Installs the viewport filter, so every table made here keeps its selection on right clicks.
    setTableView(table);
    return table;
}

void NBNumbersViewController::sortOnHeaderClicks(const std::function<bool(int)>& sortable) {
    QHeaderView* header = m_tableView->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, [this, header, sortable](int column) {
        if (sortable && !sortable(column)) return;
        // Example: after column 2 is sorted ascending, another click on 2 sorts descending and a
        // third ascending again; a click on another column starts ascending. Nothing here records
        // the choice, so the order flips only if the model's sort() calls setSort.
        const Qt::SortOrder order = m_sortColumn == column && m_sortOrder == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, order);
        m_tableView->model()->sort(column, order);
    });
}

void NBNumbersViewController::offerDeleteOnRightClick() {
    QTableView* table = m_tableView;
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& at) {
        const int row = table->indexAt(at).row();
        // A click below the last row finds no row (-1) and opens no menu.
        if (row < 0) return;
        // Set before the menu opens so that removeAction, through rowsToRemove, includes this row;
        // it is reset to -1 afterwards, whatever was chosen.
        setClickedRow(row);
        QMenu menu(this);
        QAction* remove = menu.addAction(NBNumeralsInterface::localized(u"Delete"));
        // exec blocks until the menu closes and returns the chosen action, or null when the menu
        // is dismissed.
        if (menu.exec(table->viewport()->mapToGlobal(at)) == remove) removeAction();
        setClickedRow(-1);
    });
}

void NBNumbersViewController::makeUpdateAccessory(const QString& objectName,
                                                  const QString& buttonTitle) {
    UpdateAccessory& accessory = m_updateAccessory;
    // Parented to the panel and left hidden; accessoryView hands this widget to the window.
    accessory.view = new QWidget(this);
    accessory.view->setObjectName(objectName);
    auto* layout = new QHBoxLayout(accessory.view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    accessory.progressIndicator = new QProgressBar(accessory.view);
    accessory.progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    accessory.progressIndicator->setFixedSize(60, 12);
    accessory.progressIndicator->setTextVisible(false);
    accessory.progressIndicator->hide();
    accessory.statusField = new QLabel(accessory.view);
    accessory.statusField->setObjectName(QStringLiteral("statusField"));
    accessory.updateButton = new QPushButton(buttonTitle, accessory.view);
    accessory.updateButton->setObjectName(QStringLiteral("updateButton"));
    layout->addWidget(accessory.progressIndicator);
    layout->addWidget(accessory.statusField);
    layout->addWidget(accessory.updateButton);
    accessory.view->hide();
}

void NBNumbersViewController::showUpdateRunning(const QString& buttonTitle) {
    m_updateAccessory.updateButton->setEnabled(false);
    m_updateAccessory.updateButton->setText(buttonTitle);
    m_updateAccessory.statusField->hide();
    // A range of 0 to 0 makes the bar show busy movement without a value.
    m_updateAccessory.progressIndicator->setRange(0, 0);
    m_updateAccessory.progressIndicator->show();
}

void NBNumbersViewController::showUpdateFinished(const QString& buttonTitle, const QString& status,
                                                 bool statusVisible) {
    m_updateAccessory.updateButton->setEnabled(true);
    m_updateAccessory.updateButton->setText(buttonTitle);
    m_updateAccessory.statusField->setText(status);
    m_updateAccessory.statusField->setVisible(statusVisible);
    // Setting a real range again stops the busy movement before the bar is hidden.
    m_updateAccessory.progressIndicator->setRange(0, 1);
    m_updateAccessory.progressIndicator->hide();
}
