/*
 * Builds and runs the numerals window: a split view with a category list beside a stack of panels,
 * and a bottom bar below holding the add button and the shown panel's accessory controls. The
 * constructor creates the undo stack, adds it to the group, then builds every widget in
 * windowDidLoad, which also restores the last panel from user defaults. Every panel switch,
 * whether from the list or from code, goes through setActiveViewController, which moves
 * accessories in and out of the bar and keeps the list row in step. placeBottomBarControls runs
 * again after each geometry change of the window, splitter, panel side or accessory, so the bar's
 * controls follow the panel side.
 */
#include "NBNumeralsWindowController.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBCurrenciesViewController.h"
#include "NBGreySectionView.h"
#include "NBStocksViewController.h"
#include "NBUserDefaultsController.h"
#include "NBUserDefaultsKeys.h"
#include "NBVariablesViewController.h"
#include "NBWindowShortcuts.h"
#include "NSLocalizedString.h"

namespace {

// Takes a Qt string key, passes it through UTF-16 for the lookup and converts the result back, so
// keys built at run time, like the category names, can be localised.
QString localized(const QString& key) {
    return NBAppResources::toQString(NSLocalizedString(NBAppResources::toU16(key)));
}

// Row data role carrying each category's identifier; setActiveViewController compares it to find
// which list row belongs to a panel.
const int kIdentifierRole = Qt::UserRole + 1;

// The category list keeps its width as the window changes size and the panel side takes the
// rest; only when that rest would be under the panel's minimum does the list give way.
class NBSplitView : public QSplitter {
  public:
    using QSplitter::QSplitter;

  protected:
    // Example: sizes {170, 560} before, and the new width minus the handle is 700: 700 - 170 = 530
    // is not under 423, so the result is {170, 530}. At 500: 500 - 170 = 330 is under 423, so list
    // = max(500 - 423, 140) = 140 and the result is {140, 360}.
    void resizeEvent(QResizeEvent* event) override {
        // Sizes are read before the base resize, which spreads the change over both sides; the
        // list's old width is what gets restored.
        const QList<int> before = sizes();
        QSplitter::resizeEvent(event);
        // Any split that is not exactly two widgets, or a list that had no width yet, keeps
        // QSplitter's own result.
        if (count() != 2 || before.size() != 2 || before[0] <= 0) return;
        const int total = width() - handleWidth();
        int list = before[0];
        if (total - list < NBNumeralsWindowController::kPanelMinimumWidth)
            list = std::max(total - NBNumeralsWindowController::kPanelMinimumWidth,
                            NBNumeralsWindowController::kCategoryListMinimumWidth);
        setSizes({list, total - list});
    }
};

}  // namespace

// The stack is a child of the window, so Qt deletes it with the window. Joining the group lets the
// application's undo and redo reach it once the group makes it active. windowDidLoad runs after
// the stack exists because it hands the stack to every panel.
NBNumeralsWindowController::NBNumeralsWindowController(NBEnvironmentController& environment,
                                                       QUndoGroup* undoGroup, QWidget* parent)
    : QMainWindow(parent), m_environment(environment), m_undoGroup(undoGroup) {
    setObjectName(QStringLiteral("numeralsWindow"));
    setWindowTitle(localized(QStringLiteral("Numbers")));
    m_undoStack = new QUndoStack(this);
    if (m_undoGroup) m_undoGroup->addStack(m_undoStack);
    windowDidLoad();
    // Undo and redo show their outcome at once, before the managers' notifications arrive.
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
        if (m_activeViewController) {
            m_activeViewController->reloadContent();
            m_activeViewController->reloadView();
        }
    });
}

// The group drops the stack first, so it is not left holding a stack that is destroyed along with
// the children.
NBNumeralsWindowController::~NBNumeralsWindowController() {
    if (m_undoGroup) m_undoGroup->removeStack(m_undoStack);
    // The stack goes with the window's children, after this part of the window is gone: its
    // last signals must not reach it.
    m_undoStack->disconnect(this);
}

// setActiveViewController is called only near the end, after the panels, list rows and bottom bar
// all exist, since it touches each of them. m_windowIsLoaded is set last, so reloadContent refuses
// any earlier call.
void NBNumeralsWindowController::windowDidLoad() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitView = new NBSplitView(Qt::Horizontal, central);
    m_splitView->setObjectName(QStringLiteral("numeralsSplitView"));
    m_splitView->setChildrenCollapsible(false);
    m_categoriesTable = new QListWidget(m_splitView);
    m_categoriesTable->setObjectName(QStringLiteral("categoriesTable"));
    m_categoriesTable->setSpacing(1);
    m_categoriesTable->setMinimumWidth(kCategoryListMinimumWidth);
    m_categoriesTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentView = new QStackedWidget(m_splitView);
    m_contentView->setObjectName(QStringLiteral("numeralsContentView"));
    m_contentView->setMinimumWidth(kPanelMinimumWidth);
    m_splitView->addWidget(m_categoriesTable);
    m_splitView->addWidget(m_contentView);
    // The list keeps its width; the panel side takes what is left, down to its minimum, and
    // then the list gives way.
    m_splitView->setStretchFactor(0, 0);
    m_splitView->setStretchFactor(1, 1);
    // A starting split of 170 for the list and 560 for the panels, which the splitter then fits to
    // its real width.
    m_splitView->setSizes({170, 560});
    layout->addWidget(m_splitView, 1);

    m_bottomBar = new NBGreySectionView(central);
    m_bottomBar->setObjectName(QStringLiteral("numeralsBottomBar"));
    // Placement in placeBottomBarControls centres the accessory on this same height.
    m_bottomBar->setFixedHeight(kBottomBorderThickness);
    // The container is in no layout of the bar: placeBottomBarControls moves it by hand.
    m_addButtonContainer = new QWidget(m_bottomBar);
    m_addButtonContainer->setObjectName(QStringLiteral("addButtonContainer"));
    auto* addLayout = new QHBoxLayout(m_addButtonContainer);
    addLayout->setContentsMargins(4, 0, 0, 0);
    m_addButton = new QToolButton(m_addButtonContainer);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setAutoRaise(true);
    m_addButton->setFixedSize(24, 22);
    addLayout->addWidget(m_addButton);
    m_addButtonContainer->resize(32, kBottomBorderThickness);
    // Checked again on click, because a panel without an add button only has its container hidden.
    connect(m_addButton, &QToolButton::clicked, this, [this] {
        if (m_activeViewController && m_activeViewController->showsAddButton())
            m_activeViewController->addAction();
    });
    layout->addWidget(m_bottomBar);
    setCentralWidget(central);
    // The splitter's resize is one of the geometry changes that make eventFilter place the bar's
    // controls again.
    m_splitView->installEventFilter(this);
    // The panel side settles after the split view's own resize: the add button follows it.
    m_contentView->installEventFilter(this);
    // Dragging the handle moves the panel side without resizing the window, so the controls are
    // placed again here too.
    connect(m_splitView, &QSplitter::splitterMoved, this, [this] { placeBottomBarControls(); });

    // The order of m_categories is also the order of the list rows, and categorySelectionChanged
    // picks a panel by indexing m_categories with the row number, so the two must stay in step.
    m_variables = new NBVariablesViewController(m_environment, m_contentView);
    m_stocks = new NBStocksViewController(m_environment, m_contentView);
    m_currencies = new NBCurrenciesViewController(m_environment, m_contentView);
    m_categories = {
        {QStringLiteral("Variables"), QStringLiteral("NBConstantsPane"),
         QStringLiteral("Numerals_Constants"), m_variables},
        {QStringLiteral("Stocks"), QStringLiteral("NBStocksPane"),
         QStringLiteral("Numerals_Stocks (gold)"), m_stocks},
        {QStringLiteral("Currencies"), QStringLiteral("NBCurrenciesPane"),
         QStringLiteral("Numerals_Currencies"), m_currencies},
    };
    for (const Category& category : m_categories) {
        // An accessory whose controls come and go (the update button once there is a stock)
        // takes its new size in the bar at once.
        if (QWidget* accessory = category.viewController->accessoryView())
            accessory->installEventFilter(this);
        // All three panels push their edits onto this window's one stack.
        category.viewController->setUndoManager(m_undoStack);
        m_contentView->addWidget(category.viewController);
        auto* item = new QListWidgetItem(localized(category.name), m_categoriesTable);
        item->setData(kIdentifierRole, category.identifier);
        // Each row is 26 high and half the list's minimum width.
        item->setSizeHint(QSize(kCategoryListMinimumWidth / 2, 26));
    }
    // Every row change from the user leads here. When setActiveViewController moves the row
    // itself, it blocks this signal.
    connect(m_categoriesTable, &QListWidget::currentRowChanged, this,
            [this](int) { categorySelectionChanged(); });

    m_deleteAction = new QAction(localized(QStringLiteral("Delete")), this);
    m_deleteAction->setObjectName(QStringLiteral("delete:"));
    // Both Delete and Backspace trigger it. The window context makes the shortcut work wherever
    // focus is inside this window, and deleteSelection checks validateDelete first.
    m_deleteAction->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    m_deleteAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_deleteAction, &QAction::triggered, this, [this] { deleteSelection(); });
    addAction(m_deleteAction);
    // Escape closes it as any auxiliary window (Ctrl+W is its menu bar's Close).
    NBAddCloseShortcuts(this, false);

    // A missing key, or an identifier that matches no category, reports a fault and falls back to
    // the variables panel.
    const auto stored = NBUserDefaultsController::stringForKey(NBSelectedNumeralsPane);
    NBNumbersViewController* chosen =
        stored ? viewControllerForIdentifier(NBAppResources::toQString(*stored)) : nullptr;
    if (!chosen) {
        Diagnostics::fault("Bug: No Numerals View Controller Selected");
        chosen = m_variables;
    }
    setActiveViewController(chosen);
    // The first size leaves 200 pixels beyond the two minimums. The minimum width adds the handle
    // so both sides can keep their own minimums: 140 + 423 + handle.
    resize(kCategoryListMinimumWidth + kPanelMinimumWidth + 200, 420);
    setMinimumWidth(kCategoryListMinimumWidth + kPanelMinimumWidth + m_splitView->handleWidth());
    m_windowIsLoaded = true;
}

// Always in this fixed order, independent of m_categories.
std::vector<NBNumbersViewController*> NBNumeralsWindowController::viewControllers() const {
    return {m_variables, m_stocks, m_currencies};
}

void NBNumeralsWindowController::showNumeralsWindow() {
    // Typing goes to the panel's list (a variable's name picks its row), not to the list of
    // categories.
    if (m_activeViewController && m_activeViewController->tableView() && !isVisible())
        m_activeViewController->tableView()->setFocus();
    show();
    raise();
    activateWindow();
    // The same switch happens on every activation in changeEvent. Doing it here as well makes undo
    // target this window right away.
    if (m_undoGroup) m_undoGroup->setActiveStack(m_undoStack);
}

void NBNumeralsWindowController::reloadContent() {
    if (!m_windowIsLoaded) {
        Diagnostics::error(
            "Warning: Being told to reload content before the window isa ctually loaded");
        return;
    }
    // Reached only if windowDidLoad ran but built no categories.
    if (m_categories.empty()) {
        Diagnostics::error("No view controllers");
        return;
    }
    // The content only: a panel's view keeps what it shows of an update still under way.
    for (NBNumbersViewController* panel : viewControllers()) panel->reloadContent();
}

// Linear search over the three categories.
NBNumbersViewController* NBNumeralsWindowController::viewControllerForIdentifier(
    const QString& identifier) const {
    for (const Category& category : m_categories)
        if (category.identifier == identifier) return category.viewController;
    return nullptr;
}

QString NBNumeralsWindowController::identifierForViewController(
    const NBNumbersViewController* viewController) const {
    for (const Category& category : m_categories)
        if (category.viewController == viewController) return category.identifier;
    return {};
}

// Null is ignored. Passing the panel that is already active skips deactivation and the defaults
// write, but still reruns the appearance calls, the list sync and the bar placement.
void NBNumeralsWindowController::setActiveViewController(NBNumbersViewController* panel) {
    if (!panel) return;
    if (panel != m_activeViewController) {
        if (m_activeViewController) {
            m_activeViewController->setActive(false);
            // The old accessory goes back under its panel, hidden, but only if it is still in the
            // bar; otherwise it would stay visible over the new panel's controls.
            if (QWidget* accessory = m_activeViewController->accessoryView();
                accessory && accessory->parentWidget() == m_bottomBar) {
                accessory->hide();
                accessory->setParent(m_activeViewController);
            }
        }
        m_activeViewController = panel;
        // Stores the identifier, so the next window load opens on this panel.
        NBUserDefaultsController::setValueForKey(
            NBSelectedNumeralsPane, NBAppResources::toU16(identifierForViewController(panel)));
    }
    panel->viewWillAppear();
    m_contentView->setCurrentWidget(panel);
    // The list follows a switch made in code.
    for (int row = 0; row < m_categoriesTable->count(); ++row) {
        if (m_categoriesTable->item(row)->data(kIdentifierRole).toString() ==
                identifierForViewController(panel) &&
            m_categoriesTable->currentRow() != row) {
            // The blocker keeps currentRowChanged from calling categorySelectionChanged during a
            // switch that is already under way.
            const QSignalBlocker blocker(m_categoriesTable);
            m_categoriesTable->setCurrentRow(row);
        }
    }
    // The tooltip substitutes the panel's model type name for "%@". For example, if the localised
    // text is "Add new %@", the stocks panel gives "Add new stock".
    if (panel->showsAddButton())
        m_addButton->setToolTip(localized(QStringLiteral("Add new %@"))
                                    .replace(QStringLiteral("%@"), panel->modelTypeName()));
    if (QWidget* accessory = panel->accessoryView()) {
        accessory->setParent(m_bottomBar);
        accessory->show();
    }
    // Placement comes after the accessory is moved into the bar, so its size and parent are
    // current. Activation follows after that.
    placeBottomBarControls();
    panel->setActive(true);
    panel->viewDidAppear();
    m_addButtonContainer->setVisible(panel->showsAddButton());
}

void NBNumeralsWindowController::categorySelectionChanged() {
    // A row of -1 (no current row) or past the categories is ignored.
    const int row = m_categoriesTable->currentRow();
    if (row < 0 || row >= static_cast<int>(m_categories.size())) return;
    NBNumbersViewController* panel = m_categories[static_cast<size_t>(row)].viewController;
    if (panel != m_activeViewController) setActiveViewController(panel);
}

void NBNumeralsWindowController::placeBottomBarControls() {
    // Does nothing until windowDidLoad has created the bar.
    if (!m_bottomBar) return;
    // The add button sits just left of the panel side.
    const int panelOrigin = m_contentView->mapTo(centralWidget(), QPoint(0, 0)).x();
    m_addButtonContainer->move(std::max(0, panelOrigin - 2), 0);
    if (m_activeViewController) {
        if (QWidget* accessory = m_activeViewController->accessoryView()) {
            accessory->adjustSize();
            // Example: bar 730 wide, panel origin 175: available = 730 - 175 - 40 - 7 = 508. A
            // 600-wide accessory shrinks to 508 and is moved to x = 730 - 508 - 7 = 215. A zero or
            // negative available width leaves the accessory at its own size.
            const int available = m_bottomBar->width() - panelOrigin - 40 - kAccessoryRightInset;
            if (accessory->width() > available && available > 0)
                accessory->resize(available, accessory->height());
            // Vertical centring: a 22-high accessory gets y = floor(16 - 11) = 5.
            const int y = static_cast<int>(
                std::floor(kBottomBorderThickness / 2.0 - accessory->height() / 2.0));
            accessory->move(m_bottomBar->width() - accessory->width() - kAccessoryRightInset, y);
        }
    }
}

bool NBNumeralsWindowController::validateDelete() const {
    return m_activeViewController && m_activeViewController->canRemove();
}

void NBNumeralsWindowController::deleteSelection() {
    if (validateDelete()) m_activeViewController->removeAction();
}

void NBNumeralsWindowController::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Each time this window becomes active, its stack becomes the group's active stack, so undo
    // follows the frontmost numerals edits.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_undoGroup)
        m_undoGroup->setActiveStack(m_undoStack);
}

void NBNumeralsWindowController::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeBottomBarControls();
}

// Splitter and panel-side geometry changes place the controls at once. For accessory layout or
// show events, the placement is queued, and m_placementQueued folds a burst of such events into
// one call that runs once the accessory's layout has settled. Events are never consumed here.
bool NBNumeralsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_splitView && event->type() == QEvent::Resize) placeBottomBarControls();
    if (watched == m_contentView &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBottomBarControls();
    const bool accessory = m_activeViewController && m_activeViewController->accessoryView() &&
                           watched == m_activeViewController->accessoryView();
    if (accessory && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) &&
        !m_placementQueued) {
        m_placementQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_placementQueued = false;
                placeBottomBarControls();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}
