// A change of the shared environment with a long document open in a window of the real
// application on the offscreen platform: a global variable's value changed, new rates for
// every currency as an update from the web brings them, a new stock price, and a stock added
// and removed (as the stocks panel, its undo and its redo do), each with the document using
// what changed on none of its lines or on every fiftieth, timed from the change to the
// repainted window. Prints the figures; it asserts nothing.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "AppBenchSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NCVariable.h"
#include "NKCurrenciesManager.h"
#include "NKEnvironment.h"
#include "NKNotifications.h"
#include "NKStock.h"
#include "NKStocksManager.h"
#include "NKVariablesManager.h"
#include "NotificationCenter.h"

namespace {

constexpr int kLines = 8000;

void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Every fiftieth line uses the global variable, a currency or the stock.
std::u16string usingLine(int i) {
    if (i % 50 == 0) return QString("benchrate * %1").arg(i).toStdU16String();
    return AppBench::mixedLine(i);
}

std::u16string currencyLine(int i) {
    if (i % 50 == 0) return QString("%1 EUR in USD").arg(i).toStdU16String();
    return AppBench::mixedLine(i);
}

std::u16string stockLine(int i) {
    if (i % 50 == 0) return QString("benchstock * %1").arg(i).toStdU16String();
    return AppBench::mixedLine(i);
}

std::u16string addedStockLine(int i) {
    if (i % 50 == 0) return QString("addedstock * %1").arg(i).toStdU16String();
    return AppBench::mixedLine(i);
}

// Opened as the user opens a document, so that the environment's changes reach it.
NBDocumentWindow* open(AppBench::Application& application, const QString& name,
                       std::u16string (*lineText)(int)) {
    const QString path = application.path(name);
    if (!AppBench::writeDocument(path, kLines, lineText)) return nullptr;
    NBDocumentWindow* window = application.controller().documents().openDocument(path, true);
    if (!window) return nullptr;
    window->resize(900, 700);
    pump();
    return window;
}

using AppBench::repaint;

// One change timed to the repainted window.
double timedChange(NBDocumentWindow& window, const std::function<void(int)>& change, int i = 0) {
    QElapsedTimer timer;
    timer.start();
    change(i);
    pump();
    repaint(window);
    return timer.nsecsElapsed() / 1e6;
}

// Five changes, each timed to the repainted window: the median.
double timedChanges(NBDocumentWindow& window, const std::function<void(int)>& change) {
    std::vector<double> samples;
    for (int i = 0; i < 5; ++i) samples.push_back(timedChange(window, change, i));
    return median(samples);
}

// The change timed in a document using what changed on none of its lines, then in one using
// it on every fiftieth.
std::pair<double, double> noneAndSome(AppBench::Application& application, const char* name,
                                      std::u16string (*using_)(int),
                                      const std::function<void(int)>& change) {
    std::pair<double, double> figures{-1, -1};
    for (const bool some : {false, true}) {
        NBDocumentWindow* window =
            open(application, QString("%1-%2.numbera").arg(name).arg(some ? "some" : "none"),
                 some ? using_ : AppBench::mixedLine);
        if (!window) return figures;
        (some ? figures.second : figures.first) = timedChanges(*window, change);
        window->closeWithoutAsking();
        pump();
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    NBEnvironmentController& environment = *application.controller().environmentController();
    const std::shared_ptr<NKEnvironment> shared = environment.environment();
    // Only the benchmark's own changes.
    shared->fullCurrenciesManager()->setAutomaticallyUpdatesValuesFromWeb(false);
    shared->fullStocksManager()->setAutomaticallyDownloadsStockPrices(false);
    std::shared_ptr<NKVariablesManager> variables = shared->variablesManager();
    variables->addVariableNamed(u"benchrate");
    std::shared_ptr<NCVariable> rate = variables->variableNamed(u"benchrate");
    if (!rate) return 1;
    variables->setValueOfVariable(rate, u"2", nullptr);
    const auto variableChange = [&](int i) {
        variables->setValueOfVariable(rate, QString::number(3 + i).toStdU16String(), nullptr);
    };

    // New rates for every currency, as a successful update from the web leaves them.
    std::shared_ptr<NKCurrenciesManager> currencies = shared->fullCurrenciesManager();
    int ratesChanged = 0;
    const auto ratesChange = [&](int) {
        const double scale = 1 + 0.001 * ++ratesChanged;
        for (const auto& currency : currencies->activeCurrencies()) {
            if (currency->code() == NKCurrenciesManager::masterCurrencyCode()) continue;
            const double value = currency->rateDoubleValue() * scale;
            currency->setRate(QString::number(value, 'g', 12).toStdU16String());
            currency->setRateDoubleValue(value);
        }
        NotificationCenter::defaultCenter().post(NKCurrenciesSuccessfullyUpdated, currencies.get(),
                                                 currencies);
    };

    // A stock's new price, as a download applies it.
    std::shared_ptr<NKStocksManager> stocks = shared->fullStocksManager();
    auto stock = NKStock::stockWithCompany(u"Bench Inc.", u"BNCH", u"100.00");
    stock->setName(u"benchstock");
    stock->setCurrencyCode(u"EUR");
    stocks->addStock(stock);
    pump();
    const auto stockChange = [&](int i) {
        const std::u16string price = QString::number(101 + i).toStdU16String();
        stock->setValue(price);
        if (const auto& variable = stock->ncVariable())
            variable->setDelocalizedValue(price, 0, variable->unit());
        NotificationCenter::defaultCenter().post(NKStocksSuccessfulyUpdated, stocks.get(), stocks);
    };

    // A stock added, then removed again: the panel's Add Stock and its undo, or Remove Stock
    // and its redo, call the same two.
    const auto addedStock = [&] {
        auto added = NKStock::stockWithCompany(u"Added Inc.", u"ADDD", u"50.00");
        added->setName(u"addedstock");
        added->setCurrencyCode(u"USD");
        return added;
    }();
    const auto stockAdded = [&](int) { stocks->addStocks({addedStock}); };
    const auto stockRemoved = [&](int) { stocks->removeStocks({addedStock}); };
    std::pair<double, double> addStock{-1, -1}, removeStock{-1, -1};
    for (const bool some : {false, true}) {
        NBDocumentWindow* window =
            open(application, QString("added-%1.numbera").arg(some ? "some" : "none"),
                 some ? addedStockLine : AppBench::mixedLine);
        if (!window) break;
        std::vector<double> adds, removes;
        for (int i = 0; i < 5; ++i) {
            adds.push_back(timedChange(*window, stockAdded));
            removes.push_back(timedChange(*window, stockRemoved));
        }
        (some ? addStock.second : addStock.first) = median(adds);
        (some ? removeStock.second : removeStock.first) = median(removes);
        window->closeWithoutAsking();
        pump();
    }

    const auto [variableNone, variableSome] =
        noneAndSome(application, "variable", usingLine, variableChange);
    const auto [ratesNone, ratesSome] =
        noneAndSome(application, "rates", currencyLine, ratesChange);
    const auto [stockNone, stockSome] = noneAndSome(application, "stock", stockLine, stockChange);
    std::printf(
        "global variable change with a %d-line document open, to repaint: median %.1f ms when "
        "no line uses it, %.1f ms when every fiftieth does\n",
        kLines, variableNone, variableSome);
    std::printf(
        "new currency rates with a %d-line document open, to repaint: median %.1f ms when no "
        "line uses a currency, %.1f ms when every fiftieth does\n",
        kLines, ratesNone, ratesSome);
    std::printf(
        "new stock price with a %d-line document open, to repaint: median %.1f ms when no line "
        "uses the stock, %.1f ms when every fiftieth does\n",
        kLines, stockNone, stockSome);
    std::printf(
        "stock added with a %d-line document open, to repaint: median %.1f ms when no line "
        "uses its name, %.1f ms when every fiftieth does\n",
        kLines, addStock.first, addStock.second);
    std::printf(
        "stock removed with a %d-line document open, to repaint: median %.1f ms when no line "
        "uses its name, %.1f ms when every fiftieth does\n",
        kLines, removeStock.first, removeStock.second);
    return 0;
}
