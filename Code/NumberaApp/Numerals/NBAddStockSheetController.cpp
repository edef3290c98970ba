/*
 * Builds the add-stock sheet and moves it through five interface modes with setInterfaceMode,
 * which alone sets the status text, progress bar, button title and visible page. The search field
 * and the default button lead to searchFieldAction, which either returns to the start or begins a
 * lookup through the stock ticker validator. The validator's three callbacks move the sheet to
 * FoundMode, NotFoundMode or ErrorMode. m_foundStock is the shared state: while it is set the
 * default button adds the stock instead of searching, and findButtonAction hands it to the
 * delegate with the chosen currency and then clears it.
 */
#include "NBAddStockSheetController.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "NBHyperlinkButton.h"
#include "NBNumeralsInterface.h"
#include "NBNumeralsRules.h"
#include "NKCurrenciesManager.h"
#include "NKEnvironment.h"
#include "NKStock.h"
#include "NKWebServices.h"

using NBNumeralsInterface::localized;

namespace {

// An absent text becomes an empty QString, so table cells and button titles can take the stock's
// optional fields without checks.
QString q(const std::optional<std::u16string>& text) {
    return text ? NBAppResources::toQString(*text) : QString();
}

}  // namespace

NBAddStockSheetController::NBAddStockSheetController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddStockSheet"));
    setWindowTitle(localized(u"Add Stock"));
    // Window modality blocks input to the parent window only, not to the rest of the application.
    setWindowModality(Qt::WindowModal);
    // A sheet is neither minimized nor maximized on its own: its title bar closes it only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* searchRow = new QHBoxLayout;
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(localized(u"Ticker Symbol"));
    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setFixedSize(40, 12);
    m_progressIndicator->setTextVisible(false);
    // Hidden until SearchingMode shows it with range 0..0, which Qt draws as a busy indicator.
    m_progressIndicator->hide();
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(m_progressIndicator);
    layout->addLayout(searchRow);

    // Page 0 holds the status label and page 1 the found stock; setInterfaceMode switches by
    // index, so the order of the two addWidget calls matters.
    m_tabView = new QStackedWidget(this);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_statusLabel = new QLabel(m_tabView);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_tabView->addWidget(m_statusLabel);
    auto* foundPage = new QWidget(m_tabView);
    auto* foundLayout = new QGridLayout(foundPage);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    // One row of three columns: showFoundStock fills row 0 with name, company and price.
    m_foundStockTable = new QTableWidget(1, 3, foundPage);
    m_foundStockTable->setObjectName(QStringLiteral("foundStockTable"));
    m_foundStockTable->setHorizontalHeaderLabels(
        {localized(u"Name"), localized(u"Company"), localized(u"Price")});
    m_foundStockTable->verticalHeader()->hide();
    m_foundStockTable->horizontalHeader()->setStretchLastSection(true);
    m_foundStockTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_foundStockTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_currencyLabel = new QLabel(localized(u"Currency:"), foundPage);
    m_currencyPopup = new QComboBox(foundPage);
    m_currencyPopup->setObjectName(QStringLiteral("currencyPopup"));
    foundLayout->addWidget(m_foundStockTable, 0, 0, 1, 2);
    foundLayout->addWidget(m_currencyLabel, 1, 0);
    foundLayout->addWidget(m_currencyPopup, 1, 1);
    foundLayout->setColumnStretch(1, 1);
    m_tabView->addWidget(foundPage);
    layout->addWidget(m_tabView, 1);

    auto* buttons = new QHBoxLayout;
    m_hyperlinkButton = new NBHyperlinkButton(this);
    m_hyperlinkButton->setObjectName(QStringLiteral("hyperlinkButton"));
    m_cancelButton = new QPushButton(localized(u"Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_searchButton = new QPushButton(localized(u"Find Stock"), this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setDefault(true);
    buttons->addWidget(m_hyperlinkButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_searchButton);
    layout->addLayout(buttons);
    resize(460, 260);

    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { searchFieldAction(); });
    // Outside a search and before a stock is found, the button follows the text: "  " trims to
    // empty and disables it. During a search it stays disabled, and once a stock is found it stays
    // enabled as the Add button whatever is typed.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_interfaceMode != SearchingMode && !m_foundStock)
            m_searchButton->setEnabled(!text.trimmed().isEmpty());
    });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { findButtonAction(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonAction(); });
}

NBAddStockSheetController::~NBAddStockSheetController() {
    // The validator is a member destroyed after this body runs; dropping its delegate first leaves
    // it no pointer back to the sheet while the members are torn down.
    if (m_stockTickerValidator) m_stockTickerValidator->setDelegate(nullptr);
}

QString NBAddStockSheetController::validVariableNameForTicker(const QString& ticker) {
    return NBAppResources::toQString(
        NBNumeralsRules::validVariableNameForTicker(NBAppResources::toU16(ticker)));
}

// Holds either nothing or the single found stock.
std::vector<std::shared_ptr<NKStock>> NBAddStockSheetController::foundStocks() const {
    if (!m_foundStock) return {};
    return {m_foundStock};
}

void NBAddStockSheetController::setInterfaceMode(int mode, const QString& ticker) {
    // The mode is stored before anything else because StartMode clears the field, which runs the
    // textChanged handler, and that handler reads the mode.
    m_interfaceMode = mode;
    const auto stopProgress = [this] {
        // Range 0..1 leaves the busy range behind before the bar is hidden.
        m_progressIndicator->setRange(0, 1);
        m_progressIndicator->hide();
    };
    switch (mode) {
        case StartMode:
            // Any lookup in flight is cancelled before the found stock is forgotten and the field
            // emptied.
            if (m_stockTickerValidator) m_stockTickerValidator->cancel();
            m_foundStock.reset();
            stopProgress();
            m_searchField->clear();
            m_statusLabel->setText(localized(u"Enter the stock's ticker symbol."));
            m_searchButton->setEnabled(false);
            m_searchButton->setText(localized(u"Find Stock"));
            m_tabView->setCurrentIndex(0);
            // Typing goes to the ticker each time the sheet opens, though the last opening
            // left the focus on the found stock's page.
            m_searchField->setFocus();
            break;
        case SearchingMode:
            // A new search drops the previous stock, so the button cannot add it while the lookup
            // runs; the field's text is kept.
            m_foundStock.reset();
            m_progressIndicator->setRange(0, 0);
            m_progressIndicator->show();
            m_statusLabel->setText(localized(u"Searching for stock %@...").replace("%@", ticker));
            m_searchButton->setEnabled(false);
            m_searchButton->setText(localized(u"Searching..."));
            m_tabView->setCurrentIndex(0);
            break;
        case FoundMode:
            // The validator callback sets m_foundStock before entering this mode; if it is null,
            // the cells and the name in the Add title come out empty.
            showFoundStock();
            stopProgress();
            m_searchButton->setEnabled(true);
            // The name is the variable name derived from the ticker in stockValidatorDidFindStock,
            // not the company.
            m_searchButton->setText(localized(u"Add %@").replace(
                "%@", m_foundStock ? q(m_foundStock->name()) : QString()));
            m_tabView->setCurrentIndex(1);
            m_foundStockTable->setFocus();
            break;
        case ErrorMode:
            stopProgress();
            m_statusLabel->setText(
                localized(u"The search for stock \"%@\" failed. Please check your connection and "
                          u"try again.")
                    .replace("%@", ticker));
            // After a failed search the button stays enabled with its search title, so the user
            // can retry without retyping.
            m_searchButton->setEnabled(true);
            m_searchButton->setText(localized(u"Find Stock"));
            m_tabView->setCurrentIndex(0);
            m_searchField->setFocus();
            break;
        case NotFoundMode:
            stopProgress();
            m_statusLabel->setText(localized(u"Stock \"%@\" not found.").replace("%@", ticker));
            m_searchButton->setEnabled(true);
            m_searchButton->setText(localized(u"Find Stock"));
            m_tabView->setCurrentIndex(0);
            m_searchField->setFocus();
            break;
        // An unknown mode changes nothing but the stored mode and the link below.
        default:
            break;
    }
    // The quote service's site, when one is configured.
    const auto origin = NKWebServiceConfiguration::origin(NKWebService::Quotes, "https");
    // The link is updated on every mode change and hidden whenever no origin is configured.
    m_hyperlinkButton->setVisible(origin.has_value());
    if (origin) {
        m_hyperlinkButton->setText(localized(u"Quote Service Website"));
        m_hyperlinkButton->setUrlString(QString::fromStdString(*origin));
    }
}

// Cells are selectable but not editable; the currency menu is rebuilt on each showing, so it
// follows the current favourite and enabled states.
void NBAddStockSheetController::showFoundStock() {
    const auto cell = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    };
    m_foundStockTable->setItem(0, 0, cell(m_foundStock ? q(m_foundStock->name()) : QString()));
    m_foundStockTable->setItem(0, 1, cell(m_foundStock ? q(m_foundStock->company()) : QString()));
    m_foundStockTable->setItem(
        0, 2,
        cell(m_foundStock ? NBAppResources::toQString(m_foundStock->localizedValue()) : QString()));
    m_foundStockTable->selectRow(0);
    currencyMenu();
}

// Without an environment or a currencies manager the choice list is empty and the menu starts with
// just "None" and its separator.
void NBAddStockSheetController::currencyMenu() {
    std::vector<NBNumeralsRules::CurrencyChoice> choices;
    if (auto environment = NKEnvironment::sharedEnvironment())
        if (auto currencies = environment->fullCurrenciesManager())
            for (const auto& currency : currencies->allCurrencies())
                choices.push_back({currency->code(), currency->enabled(), currency->favourite()});
    m_currencyPopup->clear();
    m_currencyPopup->addItem(localized(u"None"));
    // Items are looked up by text, not index, so the separators shifting the indices do not
    // matter.
    m_currencyPopup->insertSeparator(1);
    for (const auto& entry : NBNumeralsRules::stockCurrencyMenu(choices)) {
        if (entry.isSeparator())
            m_currencyPopup->insertSeparator(m_currencyPopup->count());
        else
            m_currencyPopup->addItem(NBAppResources::toQString(entry.code));
    }
}

void NBAddStockSheetController::searchFieldAction() {
    const QString text = m_searchField->text().trimmed();
    // Empty or blank text returns the sheet to its start state instead of searching.
    if (text.isEmpty())
        setInterfaceMode(StartMode);
    else
        beginSearchForTicker(text);
}

void NBAddStockSheetController::beginSearchForTicker(const QString& ticker) {
    // The normalised ticker is kept so the status text and the FoundMode call show what was
    // actually sent.
    m_requestedStockTicker = NBAppResources::toQString(
        NBNumeralsRules::upperCaseTicker(NBAppResources::toU16(ticker.trimmed())));
    setInterfaceMode(SearchingMode, m_requestedStockTicker);
    // The validator is created lazily on the first search and reused afterwards.
    if (!m_stockTickerValidator) {
        m_stockTickerValidator = std::make_unique<NKStockTickerValidator>();
        m_stockTickerValidator->setDelegate(this);
    }
    // The cancel precedes every lookup so a new search replaces one still running.
    m_stockTickerValidator->cancel();
    m_stockTickerValidator->findStockWithTicker(NBAppResources::toU16(m_requestedStockTicker));
}

void NBAddStockSheetController::stockValidatorDidFindStock(NKStockTickerValidator&,
                                                           const std::shared_ptr<NKStock>& stock) {
    // A null stock is ignored, which leaves the sheet in SearchingMode.
    if (!stock) return;
    m_foundStock = stock;
    // Locale and name are set before FoundMode because that mode's table and button title read the
    // stock.
    stock->setLocale(m_locale);
    stock->setName(NBNumeralsRules::validVariableNameForTicker(stock->ticker().value_or(u"")));
    setInterfaceMode(FoundMode, m_requestedStockTicker);
    // The currency is chosen only after FoundMode, whose showFoundStock rebuilds the popup; a
    // selection made earlier would be wiped. A preferred code missing from the menu falls back to
    // index 0, "None".
    const auto preferred = stock->preferredCurrencyCode();
    const int index =
        preferred ? m_currencyPopup->findText(NBAppResources::toQString(*preferred)) : -1;
    m_currencyPopup->setCurrentIndex(index >= 0 ? index : 0);
}

void NBAddStockSheetController::stockValidatorDidNotFindStockWithTicker(
    NKStockTickerValidator&, const std::u16string& ticker) {
    // The message uses the ticker the validator reports, not m_requestedStockTicker.
    setInterfaceMode(NotFoundMode, NBAppResources::toQString(ticker));
}

void NBAddStockSheetController::stockValidatorDidEncounterError(NKStockTickerValidator&,
                                                                const NSError&,
                                                                const std::u16string& ticker) {
    setInterfaceMode(ErrorMode, NBAppResources::toQString(ticker));
}

void NBAddStockSheetController::findButtonAction() {
    // Without a found stock the default button performs a search.
    if (!m_foundStock) {
        searchFieldAction();
        return;
    }
    const QString title = m_currencyPopup->currentText();
    // "None" or an empty title removes any currency from the stock.
    if (title.isEmpty() || title == localized(u"None"))
        m_foundStock->setCurrencyCode(std::nullopt);
    else
        m_foundStock->setCurrencyCode(NBAppResources::toU16(title));
    // The stock is held locally and m_foundStock cleared before the delegate is told, so
    // foundStocks is empty afterwards and a second click searches rather than adding it twice.
    const auto stock = m_foundStock;
    m_foundStock.reset();
    if (m_delegate) m_delegate->stockSheetControllerDidFinishWithStock(*this, stock);
}

void NBAddStockSheetController::cancelButtonAction() {
    // With a delegate the sheet stays open until the delegate closes it; without one it is simply
    // rejected.
    if (m_delegate)
        m_delegate->stockSheetControllerDidCancel(*this);
    else
        QDialog::reject();
}

void NBAddStockSheetController::reject() {
    // Escape and the window's close button cancel like the button does.
    if (m_delegate)
        m_delegate->stockSheetControllerDidCancel(*this);
    else
        QDialog::reject();
}
