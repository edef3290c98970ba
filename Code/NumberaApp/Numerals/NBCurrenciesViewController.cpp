/*
 * Shows the currencies of the environment's full currencies manager in a table with columns for
 * enabled state, favourite, name, rate and date, listing favourites or all of them as chosen in a
 * one-group radio scope bar whose accessory is the base-currency popup. reloadContent rebuilds
 * m_currenciesForCurrentViewMode, each row holding its currency, a rate text against the base
 * currency and an out-of-date flag, and resets the model, which reads that vector directly.
 * Notifications from the currencies manager trigger reloads and set the update button's mode.
 * Clicks on the check-box and heart columns are caught in eventFilter and change the currency
 * directly; disabling passes through rules that may refuse or move the base currency, and the
 * resulting notice stays shown until a non-idle update mode clears it.
 */
#include "NBCurrenciesViewController.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "Diagnostics.h"
#include "NBEnvironmentController.h"
#include "NBNumeralsInterface.h"
#include "NBNumeralsRules.h"
#include "NBUserDefaultsController.h"
#include "NKCurrenciesManager.h"
#include "NKCurrency.h"
#include "NKNotifications.h"

using NBNumeralsInterface::localized;

namespace {

// Identifiers of the two scope bar items; the scope bar callbacks compare against these.
const QString kFavouritesItem = QStringLiteral("favouriteCurrencies");
const QString kAllItem = QStringLiteral("allCurrencies");

QString q(const std::u16string& text) { return NBAppResources::toQString(text); }

// The code in bold followed by the currency's name, dimmed when the currency is disabled.
class NBCurrencyNameCell : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style draws background, selection and focus with the text cleared, so the default
        // text would not overlap the code and name drawn below. Without a widget no background is
        // drawn.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        QStyle* style = base.widget ? base.widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const bool enabled = index.data(Qt::UserRole).toBool();
        // Selected rows use the highlighted-text colour even for disabled currencies; only
        // unselected disabled rows are dimmed.
        QColor colour = selected ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::Text);
        if (!enabled && !selected)
            colour = option.palette.color(QPalette::Disabled, QPalette::Text);
        painter->save();
        painter->setPen(colour);
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPointSize(11);
        QFont plain = option.font;
        plain.setPointSize(10);
        const QRect area = option.rect.adjusted(4, 0, -4, 0);
        const QString code = index.data(Qt::UserRole + 1).toString();
        painter->setFont(bold);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, code);
        // The name starts after the bold code and one space: for a code "EUR" it is offset by the
        // bold advance of "EUR ".
        const int codeWidth = QFontMetrics(bold).horizontalAdvance(code + QLatin1Char(' '));
        painter->setFont(plain);
        painter->drawText(area.adjusted(codeWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::UserRole + 2).toString());
        painter->restore();
    }
};

}  // namespace

// Holds no data of its own: every call reads the panel's row vector, so the panel must reset the
// model each time it replaces that vector.
class NBCurrenciesTableModel : public QAbstractTableModel {
  public:
    explicit NBCurrenciesTableModel(NBCurrenciesViewController& panel)
        : QAbstractTableModel(&panel), m_panel(panel) {}
    // Begin and end come together because the panel has already swapped its rows; views then query
    // everything again.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0
                                : static_cast<int>(m_panel.m_currenciesForCurrentViewMode.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : NBCurrenciesViewController::ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        using C = NBCurrenciesViewController;
        // Rows past the end of the vector answer with no data.
        if (!index.isValid() || index.row() >= rowCount({})) return {};
        const C::Row& row =
            m_panel.m_currenciesForCurrentViewMode[static_cast<size_t>(index.row())];
        NKCurrency& currency = *row.currency;
        switch (index.column()) {
            case C::EnabledColumn:
                // The check state mirrors the currency's enabled flag; setData is not overridden,
                // so the toggle itself happens in the panel's eventFilter.
                if (role == Qt::CheckStateRole)
                    return currency.enabled() ? Qt::Checked : Qt::Unchecked;
                break;
            case C::FavouriteColumn:
                if (role == Qt::DisplayRole)
                    return currency.favourite() ? QStringLiteral("\u2665")
                                                : QStringLiteral("\u2661");
                if (role == Qt::ForegroundRole)
                    return currency.favourite() ? QColor(200, 30, 60) : QColor(Qt::gray);
                if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
                if (role == Qt::ToolTipRole) return localized(u"Favourite");
                break;
            case C::NameColumn:
                // NBCurrencyNameCell paints this column from the three user roles below; the
                // combined display text remains for anything reading DisplayRole.
                if (role == Qt::DisplayRole)
                    return q(currency.code()) + QLatin1Char(' ') +
                           q(currency.displayName().value_or(u""));
                if (role == Qt::UserRole) return currency.enabled();
                if (role == Qt::UserRole + 1) return q(currency.code());
                if (role == Qt::UserRole + 2) return q(currency.displayName().value_or(u""));
                break;
            case C::RateColumn:
                if (role == Qt::DisplayRole)
                    return QStringLiteral("%1 %2").arg(q(currency.currencySymbol()), row.rate);
                if (role == Qt::TextAlignmentRole)
                    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
                if (role == Qt::ForegroundRole && !currency.enabled()) return QColor(Qt::gray);
                break;
            case C::SourceDateColumn:
                if (role == Qt::DisplayRole)
                    return currency.sourceDate() <= NKDistantPast
                               ? QString()
                               : NBNumeralsInterface::shortDateTime(currency.sourceDate());
                if (role == Qt::ForegroundRole)
                    return row.outOfDate ? QColor(Qt::red) : QColor(Qt::darkGray);
                break;
            default:
                break;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        using C = NBCurrenciesViewController;
        // Only horizontal display headers are answered; the enabled column falls to the default
        // and gets an empty title.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
            case C::NameColumn:
                return localized(u"Currency");
            case C::RateColumn:
                return localized(u"Rate");
            case C::FavouriteColumn:
                return localized(u"Favourite");
            case C::SourceDateColumn:
                return localized(u"Date");
            default:
                return QString();
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == NBCurrenciesViewController::EnabledColumn)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

  private:
    NBCurrenciesViewController& m_panel;
};

NBCurrenciesViewController::NBCurrenciesViewController(NBEnvironmentController& environment,
                                                       QWidget* parent)
    : NBNumbersViewController(parent), m_environment(environment) {
    setObjectName(QStringLiteral("currenciesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_baseCurrencyView = new QWidget(this);
    m_baseCurrencyView->setObjectName(QStringLiteral("baseCurrencyView"));
    auto* baseLayout = new QHBoxLayout(m_baseCurrencyView);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->setSpacing(4);
    auto* baseLabel = new QLabel(localized(u"Base Currency:"), m_baseCurrencyView);
    m_baseCurrencyPopup = new QComboBox(m_baseCurrencyView);
    m_baseCurrencyPopup->setObjectName(QStringLiteral("baseCurrencyPopup"));
    m_baseCurrencyPopup->setAccessibleName(localized(u"Currencies"));
    baseLayout->addWidget(baseLabel);
    baseLayout->addWidget(m_baseCurrencyPopup);
    m_baseCurrencyView->setFixedHeight(22);
    m_baseCurrencyView->adjustSize();
    // activated fires for the user's choice; the popup's rebuild in reloadBaseCurrencyPopupMenu
    // blocks signals as well.
    connect(m_baseCurrencyPopup, &QComboBox::activated, this,
            [this](int index) { setBaseCurrency(m_baseCurrencyPopup->itemText(index)); });

    m_scopeBar = new MGScopeBar(this);
    layout->addWidget(m_scopeBar);

    m_model = new NBCurrenciesTableModel(*this);
    QTableView* table = makeTableView(QStringLiteral("currenciesTable"), m_model,
                                      QAbstractItemView::SingleSelection,
                                      QAbstractItemView::NoEditTriggers, {28, 190, 130, 64});
    // The delegate is parented to the table, which destroys it.
    table->setItemDelegateForColumn(NameColumn, new NBCurrencyNameCell(table));
    // A date cut short says nothing: each date keeps the width of its text, and the names,
    // whose codes come first, give up their room when the window narrows.
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(SourceDateColumn, QHeaderView::ResizeToContents);
    layout->addWidget(table, 1);

    makeUpdateAccessory(QStringLiteral("currenciesAccessoryView"), localized(u"Update Rates"));
    connect(updateButton(), &QPushButton::clicked, this, [this] { updateRates(); });

    // Every observer token is kept so the destructor can remove it; the blocks capture this and
    // run on the main queue.
    auto& center = NotificationCenter::defaultCenter();
    const auto observe = [&](const char* name, std::function<void(const NSNotification&)> block) {
        m_observers.push_back(center.addObserver(name, nullptr, MainQueue::shared(), block));
    };
    // A locale change takes the full reload, which also keeps the selected row and resets the
    // update button.
    observe(NKCurrenciesLocaleChanged, [this](const NSNotification&) { reloadView(); });
    observe(NKCurrenciesEnabledStateChanged, [this](const NSNotification&) {
        reloadContent();
        reloadBaseCurrencyPopupMenu();
    });
    observe(NKCurrenciesFavouriteStateChanged, [this](const NSNotification&) {
        reloadContent();
        reloadBaseCurrencyPopupMenu();
    });
    observe(NKCurrenciesSuccessfullyUpdated, [this](const NSNotification&) {
        reloadContent();
        setUpdateButtonViewMode(UpdatedMode);
    });
    observe(NKCurrenciesUpdatePartiallyFailed, [this](const NSNotification& notification) {
        reloadContent();
        // The failed codes are stored before the mode is set because PartiallyFailedMode builds
        // its message from them.
        m_currenciesThatFailedUpdating = notification.objectAs<std::vector<std::u16string>>();
        setUpdateButtonViewMode(PartiallyFailedMode);
    });
    observe(NKCurrenciesUpdateFailed,
            [this](const NSNotification&) { setUpdateButtonViewMode(UpdateFailedMode); });

    // The popup and the rows are filled before the scope bar gets its delegate, which makes it ask
    // for the accessory and items.
    reloadBaseCurrencyPopupMenu();
    setCurrenciesViewMode(FavouritesViewMode);
    m_scopeBar->setDelegate(this);
    // Tied to the table as context, so the delayed scroll is dropped if the table is destroyed
    // first.
    QTimer::singleShot(200, table, [table] { table->scrollToTop(); });
}

NBCurrenciesViewController::~NBCurrenciesViewController() {
    // Observers are removed first so no notification block reaches a panel being torn down.
    for (const auto& token : m_observers) NotificationCenter::defaultCenter().removeObserver(token);
    m_scopeBar->setDelegate(nullptr);
    // The scope bar hands its accessory back instead of destroying it: the base-currency view
    // is the panel's to destroy.
    delete m_scopeBar;
    m_scopeBar = nullptr;
    delete m_baseCurrencyView;
}

// Null when the environment controller has no environment; callers then show nothing or do
// nothing.
std::shared_ptr<NKCurrenciesManager> NBCurrenciesViewController::manager() const {
    auto environment = m_environment.environment();
    return environment ? environment->fullCurrenciesManager() : nullptr;
}

QString NBCurrenciesViewController::modelTypeName() const { return localized(u"currency"); }

void NBCurrenciesViewController::viewWillAppear() {
    // The base-currency notice belongs to one showing: dropping it here lets the idle status show
    // the last update again.
    m_baseCurrencyNotice.clear();
    setUpdateButtonViewMode(IdleMode);
}

void NBCurrenciesViewController::reloadContent() {
    auto currencies = manager();
    std::vector<Row> rows;
    // With no manager the rows come out empty and the table shows nothing.
    if (currencies) {
        const auto base =
            currencies->currencyWithCode(NBUserDefaultsController::baseCurrencyCode());
        const std::u16string thousands = NBUserDefaultsController::thousandsSeparator();
        const std::u16string decimal = NBUserDefaultsController::decimalIndicator();
        const auto lastUpdate = currencies->lastCurrencyUpdateDate();
        const auto list = m_viewMode == AllViewMode ? currencies->allCurrencies()
                                                    : currencies->favouriteCurrencies();
        for (const auto& currency : list) {
            Row row;
            row.currency = currency;
            // Rates are shown against the base currency when one with the stored code exists,
            // otherwise as the currency's own rate value.
            const double rate =
                base ? currency->rateInCurrency(*base) : currency->rateDoubleValue();
            row.rate = q(NBNumeralsRules::formattedRate(rate, thousands, decimal));
            row.outOfDate = NBNumeralsRules::currencyIsOutOfDate(
                currency->enabled(), currencies->fetchesRateOf(*currency), currency->sourceDate(),
                lastUpdate);
            // Every out-of-date currency is logged again on each reload.
            if (row.outOfDate)
                Diagnostics::error("Currency " + q(currency->code()).toStdString() +
                                   " is out of date");
            rows.push_back(row);
        }
    }
    m_currenciesForCurrentViewMode = std::move(rows);
    m_model->reset();
}

void NBCurrenciesViewController::reloadView() {
    // The selection is remembered by row index, not by currency: after the reload the same index
    // is selected if it still exists, so with a changed list another currency may be selected, and
    // with row 5 selected and only three rows left nothing is.
    const QModelIndexList selected = tableView()->selectionModel()
                                         ? tableView()->selectionModel()->selectedRows()
                                         : QModelIndexList();
    const int selectedRow = selected.isEmpty() ? -1 : selected.first().row();
    reloadContent();
    if (selectedRow >= 0 && selectedRow < m_model->rowCount({}))
        tableView()->selectRow(selectedRow);
    setUpdateButtonViewMode(IdleMode);
    reloadBaseCurrencyPopupMenu();
}

void NBCurrenciesViewController::updateRates() {
    auto currencies = manager();
    if (!currencies) return;
    setUpdateButtonViewMode(UpdatingMode);
    currencies->updateRatesFromWeb();
}

void NBCurrenciesViewController::setBaseCurrency(const QString& code) {
    // An empty code leaves the stored base currency alone but still reloads.
    if (!code.isEmpty()) NBUserDefaultsController::setBaseCurrencyCode(NBAppResources::toU16(code));
    reloadView();
}

void NBCurrenciesViewController::setCurrenciesViewMode(int mode) {
    // Choosing the current mode again does nothing, not even a reload.
    if (mode == m_viewMode) return;
    m_viewMode = mode;
    // The favourites column stands just before the date, and only with all currencies.
    tableView()->setColumnHidden(FavouriteColumn, mode != AllViewMode);
    reloadContent();
}

void NBCurrenciesViewController::setUpdateButtonViewMode(int mode) {
    m_updateButtonViewMode = mode;
    // Any mode other than idle drops the base-currency notice, so an update's result replaces it.
    if (mode != IdleMode) m_baseCurrencyNotice.clear();
    auto currencies = manager();
    const auto lastUpdate =
        currencies ? currencies->lastCurrencyUpdateDate() : std::optional<NSTimeInterval>();
    const QString title = localized(u"Update Rates");
    switch (mode) {
        case IdleMode:
            updateButton()->setEnabled(true);
            updateButton()->setText(title);
            // What became of the base currency stays told through the reloads that follow it.
            if (!m_baseCurrencyNotice.isEmpty()) {
                statusField()->setText(m_baseCurrencyNotice);
                statusField()->show();
            } else {
                statusField()->setText(NBNumeralsInterface::lastUpdatedText(lastUpdate));
            }
            break;
        case UpdateFailedMode:
            showUpdateFinished(title, localized(u"Rates could not be updated"), true);
            break;
        case PartiallyFailedMode:
            showUpdateFinished(
                title, q(NBNumeralsRules::partialFailureText(m_currenciesThatFailedUpdating)),
                true);
            break;
        case UpdatedMode:
            showUpdateFinished(title, NBNumeralsInterface::lastUpdatedText(lastUpdate), true);
            break;
        case UpdatingMode:
            showUpdateRunning(localized(u"Updating Rates..."));
            break;
        default:
            break;
    }
    // The accessory is resized because the button and status texts change its width.
    accessoryView()->adjustSize();
}

void NBCurrenciesViewController::toggleEnabled(const std::shared_ptr<NKCurrency>& currency) {
    // Enabling is never refused.
    if (!currency->enabled()) {
        currency->setEnabled(true);
        return;
    }
    // The rules see every currency's state to decide whether the base currency may go and which
    // code replaces it.
    std::vector<NBNumeralsRules::CurrencyChoice> choices;
    if (auto currencies = manager())
        for (const auto& each : currencies->allCurrencies())
            choices.push_back({each->code(), each->enabled(), each->favourite()});
    const auto outcome = NBNumeralsRules::disablingCurrency(
        choices, currency->code(), NBUserDefaultsController::baseCurrencyCode());
    // The rates are against the base currency: it never stays disabled.
    if (!outcome.allowed) {
        QApplication::beep();
        m_baseCurrencyNotice = localized(u"The base currency cannot be disabled");
        setUpdateButtonViewMode(IdleMode);
        return;
    }
    // A new base code is stored before the currency is disabled, and the notice naming it is shown
    // by the idle mode below.
    if (!outcome.newBase.empty()) {
        NBUserDefaultsController::setBaseCurrencyCode(outcome.newBase);
        m_baseCurrencyNotice = localized(u"The base currency is now %@")
                                   .replace(QStringLiteral("%@"), q(outcome.newBase));
    }
    currency->setEnabled(false);
    setUpdateButtonViewMode(IdleMode);
}

void NBCurrenciesViewController::reloadBaseCurrencyPopupMenu() {
    std::vector<NBNumeralsRules::CurrencyChoice> choices;
    if (auto currencies = manager())
        for (const auto& currency : currencies->allCurrencies())
            choices.push_back({currency->code(), currency->enabled(), currency->favourite()});
    const auto menu =
        NBNumeralsRules::baseCurrencyMenu(choices, NBUserDefaultsController::baseCurrencyCode());
    // Blocking signals keeps the clear and refill from emitting the popup's signals.
    const QSignalBlocker blocker(m_baseCurrencyPopup);
    m_baseCurrencyPopup->clear();
    for (const auto& entry : menu.entries) {
        if (entry.isSeparator())
            m_baseCurrencyPopup->insertSeparator(m_baseCurrencyPopup->count());
        else
            m_baseCurrencyPopup->addItem(q(entry.code));
    }
    // If the selected code is missing from the menu, findText gives -1 and the popup shows no
    // selection.
    m_baseCurrencyPopup->setCurrentIndex(m_baseCurrencyPopup->findText(q(menu.selectedCode)));
}

bool NBCurrenciesViewController::tableViewShouldSelectRow(const QPoint& point) const {
    const QModelIndex index = tableView()->indexAt(point);
    // Clicks outside any cell keep the normal selection behaviour; only the check-box and heart
    // columns refuse to select.
    if (!index.isValid()) return true;
    return index.column() != EnabledColumn && index.column() != FavouriteColumn;
}

bool NBCurrenciesViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only presses and double clicks on the viewport are filtered, so keyboard use and releases
    // pass through.
    if (watched == tableView()->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                               event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (!tableViewShouldSelectRow(point)) {
            // The click toggles the check box or heart and leaves the selection alone.
            const QModelIndex index = tableView()->indexAt(point);
            // Only the press toggles; the double-click event that replaces the second press is
            // swallowed, so a double click toggles once.
            if (event->type() == QEvent::MouseButtonPress &&
                index.row() < static_cast<int>(m_currenciesForCurrentViewMode.size())) {
                const auto currency =
                    m_currenciesForCurrentViewMode[static_cast<size_t>(index.row())].currency;
                if (index.column() == EnabledColumn)
                    toggleEnabled(currency);
                else
                    currency->setFavourite(!currency->favourite());
                // The rows and popup are rebuilt here directly, so the columns update at once
                // after the click.
                reloadContent();
                reloadBaseCurrencyPopupMenu();
            }
            return true;
        }
    }
    return NBNumbersViewController::eventFilter(watched, event);
}

// One radio group of two items, Favourites and All, with no label.
int NBCurrenciesViewController::numberOfGroupsInScopeBar(MGScopeBar&) { return 1; }

QStringList NBCurrenciesViewController::scopeBarItemIdentifiersForGroup(MGScopeBar&, int) {
    return {kFavouritesItem, kAllItem};
}

QString NBCurrenciesViewController::scopeBarLabelForGroup(MGScopeBar&, int) { return {}; }

int NBCurrenciesViewController::scopeBarSelectionModeForGroup(MGScopeBar&, int) {
    return MGScopeBar::MGRadioSelectionMode;
}

QString NBCurrenciesViewController::scopeBarTitleOfItemInGroup(MGScopeBar&,
                                                               const QString& identifier, int) {
    return identifier == kFavouritesItem ? localized(u"Favourites") : localized(u"All");
}

QWidget* NBCurrenciesViewController::accessoryViewForScopeBar(MGScopeBar&) {
    // The panel keeps ownership of this view and deletes it in its destructor.
    return m_baseCurrencyView;
}

void NBCurrenciesViewController::scopeBarSelectedStateChangedForItemInGroup(
    MGScopeBar&, bool selected, const QString& identifier, int) {
    // Only the newly selected item acts; the deselection of the other item in the radio group is
    // ignored, so each switch reloads once.
    if (!selected) return;
    setCurrenciesViewMode(identifier == kAllItem ? AllViewMode : FavouritesViewMode);
}
