// A change of the shared environment with a long document open in a window of the real
// application on the offscreen platform: a global variable's value changed (the document using
// it on none of its lines, or on some), and new currency rates, each timed from the change to
// the repainted window. Prints the figures; it asserts nothing.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "AppBenchSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NKEnvironment.h"
#include "NKVariablesManager.h"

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

// Every fiftieth line uses the global variable.
std::u16string usingLine(int i) {
    if (i % 50 == 0) return QString("benchrate * %1").arg(i).toStdU16String();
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

void repaint(NBDocumentWindow& window) {
    window.textView()->viewport()->repaint();
    window.answerColumn()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    NBEnvironmentController& environment = *application.controller().environmentController();
    std::shared_ptr<NKVariablesManager> variables = environment.environment()->variablesManager();
    variables->addVariableNamed(u"benchrate");
    std::shared_ptr<NCVariable> rate = variables->variableNamed(u"benchrate");
    if (!rate) return 1;
    variables->setValueOfVariable(rate, u"2", nullptr);

    const auto variableChanges = [&](NBDocumentWindow& window) {
        std::vector<double> samples;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            variables->setValueOfVariable(rate, QString::number(3 + i).toStdU16String(), nullptr);
            pump();
            repaint(window);
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(samples);
    };
    NBDocumentWindow* window =
        open(application, QStringLiteral("plain.numbera"), AppBench::mixedLine);
    if (!window) return 1;
    const double none = variableChanges(*window);
    std::vector<double> rates;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        environment.environmentDidUpdateCurrencyValues();
        pump();
        repaint(*window);
        rates.push_back(timer.nsecsElapsed() / 1e6);
    }
    window->closeWithoutAsking();
    pump();
    window = open(application, QStringLiteral("using.numbera"), usingLine);
    if (!window) return 1;
    const double some = variableChanges(*window);
    window->closeWithoutAsking();
    pump();
    std::printf(
        "global variable change with a %d-line document open, to repaint: median %.1f ms when "
        "no line uses it, %.1f ms when every fiftieth does\n",
        kLines, none, some);
    std::printf("new currency rates with a %d-line document open, to repaint: median %.1f ms\n",
                kLines, median(rates));
    return 0;
}
