/*
 * Prepares an isolated world for in-process application tests: SetUp points the XDG config, data
 * and cache variables into a temporary root, copies the source resources there and fills in any
 * files the copy lacks, installs the main queue, resource bundle, localization hook and settings,
 * then starts a modal-dialog watchdog. Tests call launch to build a fresh controller over those
 * folders, and each launch quits the previous controller first. TearDown stops the watchdog,
 * quits, and clears the standard settings. installSettings reads Defaults.plist from the resources
 * folder, so prepareResources has to run before it.
 */
#include "AppTestFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <algorithm>

#include "MainQueue.h"
#include "NBAppController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEnvironmentController.h"
#include "NBLocalizationHelper.h"
#include "NBTextView.h"
#include "NBUserDefaultsController.h"
#include "QtMainQueue.h"
#include "QtSettings.h"
#include "ResourceBundle.h"
#include "Settings.h"

#ifndef NUMBERA_SOURCE_DIR_DEFAULT
// With no build-time default, NUMBERA_SOURCE_DIR must be set; otherwise sourceResources answers
// "/Resources" and the Units.plist check in prepareResources fails.
#define NUMBERA_SOURCE_DIR_DEFAULT ""
#endif

namespace {

// Counts fixtures set up in this process and is never decremented, so only the first fixture
// creates the defaults controller and every later one re-registers instead.
int s_fixturesInProcess = 0;

QString sourceResources() {
    QString source = qEnvironmentVariable("NUMBERA_SOURCE_DIR", NUMBERA_SOURCE_DIR_DEFAULT);
    return source + "/Resources";
}

// Parent folders are made first so nested names such as "Reference/..." can be written; a failed
// ASSERT here returns from this helper only, and the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Stand-ins, in the test's own folder only, for resources the source tree does not hold yet.
const char* const kReferencePage =
    "<html><body><h1>Quick Reference</h1>"
    "<h2><a name=\"numbers\"></a>Numbers</h2>"
    "<p>Numbers.</p><p>1</p><p>2</p><p>3</p><p>4</p><p>5</p><p>6</p><p>7</p><p>8</p>"
    "<p>9</p><p>10</p><p>11</p><p>12</p><p>13</p><p>14</p><p>15</p><p>16</p><p>17</p>"
    "<h2><a name=\"units\"></a>Units</h2>"
    "<p>Units.</p><p>1</p><p>2</p><p>3</p><p>4</p><p>5</p><p>6</p><p>7</p><p>8</p>"
    "<p>9</p><p>10</p><p>11</p><p>12</p><p>13</p><p>14</p><p>15</p><p>16</p><p>17</p>"
    "<h2><a name=\"currencies\"></a>Currencies</h2>"
    "<p>Currencies.</p><p>1</p><p>2</p><p>3</p><p>4</p><p>5</p><p>6</p><p>7</p><p>8</p>"
    "<p>9</p><p>10</p><p>11</p><p>12</p><p>13</p><p>14</p><p>15</p><p>16</p><p>17</p>"
    "<p>18</p><p>19</p><p>20</p><p>21</p><p>22</p><p>23</p><p>24</p><p>25</p><p>26</p>"
    "</body></html>";

// Written only when the copied resources hold no Defaults.plist; installSettings builds later
// fixtures' registrations from whichever file ends up in the resources folder.
const char* const kDefaults =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>NBShowWelcomeWindowOnLaunch</key><true/>"
    "<key>NBWantsNewDocumentOnLaunch</key><true/>"
    "<key>NBNumberOfLaunches</key><integer>0</integer>"
    "<key>NBDeveloperMode</key><false/>"
    "<key>NBBaseCurrency</key><string></string>"
    "<key>NBContentLanguage</key><integer>1</integer>"
    "<key>NBURLWebsite</key><string>https://numbera.app</string>"
    "</dict></plist>\n";

}  // namespace

// m_messages is declared before m_sink, so it is already set when the lambda copies the shared
// pointer. The sink therefore keeps the store alive, and the mutex orders pushes coming from other
// threads.
LogRecorder::LogRecorder()
    : m_sink([messages = m_messages](Diagnostics::Stream, const std::string& message) {
          std::lock_guard lock(messages->mutex);
          messages->list.push_back(message);
      }) {}

// Matches a whole message exactly; a substring of a recorded message does not count.
bool LogRecorder::contains(const std::string& message) const {
    std::lock_guard lock(m_messages->mutex);
    const auto& list = m_messages->list;
    return std::find(list.begin(), list.end(), message) != list.end();
}

// The condition is checked before the clock, so one that already holds returns true even with a
// zero limit. Each pass runs events for up to 20 ms, delivers pending deleteLater deletions that
// processEvents leaves queued, then sleeps 2 ms; a pass can overrun the limit by that much.
bool pumpEventsUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// Unlike pumpEventsUntil, this does not flush deferred deletions.
void pumpEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

QString saveScreenshot(QWidget* widget, const QString& name) {
#ifdef NUMBERA_SCREENSHOT_DIR_DEFAULT
    // NUMBERA_SCREENSHOT_DIR wins; otherwise the build-time folder, or "screenshots" under the
    // current folder when none was built in.
    QString folder = qEnvironmentVariable("NUMBERA_SCREENSHOT_DIR", NUMBERA_SCREENSHOT_DIR_DEFAULT);
#else
    QString folder =
        qEnvironmentVariable("NUMBERA_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
#endif
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    // Editors lay out their documents from posted events: a grab before them shows a window
    // laid out at a size it no longer has.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    widget->grab().save(path);
    return path;
}

void AppTest::SetUp() {
    ASSERT_TRUE(m_root.isValid());
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    // These are set before the settings and controller are created, so every path the application
    // derives from them lands inside this test's temporary root.
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CACHE_HOME", (root() + "/cache").toUtf8());
    prepareResources();
    // Each test gets a fresh queue, replacing the one the test main installed, so work left queued
    // by an earlier test is not run.
    MainQueue::setShared(std::make_shared<QtMainQueue>());
    ResourceBundle::setMain(std::make_shared<ResourceBundle>(resourcesFolder().toStdString()));
    NBLocalizationHelper::installLocalizedStringHook();
    installSettings();

    // Polled every 50 ms; a dialog is only caught while the event loop runs, for example inside
    // pumpEventsUntil or a nested exec.
    m_watchdog.setInterval(50);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_modalExpected) return;
        // The processing window waits on work, not on the user.
        if (modal->objectName() == QLatin1String("processWindow")) return;
        ADD_FAILURE() << "an unexpected modal dialog opened: "
                      << modal->windowTitle().toStdString();
        // A QDialog is rejected so its exec returns; any other modal widget is simply closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    m_watchdog.start();
}

void AppTest::installSettings() {
    m_settings = std::make_shared<QtSettings>(settingsFile());
    Settings::setStandard(m_settings);
    NBUserDefaultsController::setResourcesFolder(resourcesFolder().toStdString());
    // Post-increment: the first fixture reads 0 and takes the shared-instance path, and the count
    // is already 1 for the next fixture.
    if (s_fixturesInProcess++ == 0) {
        NBUserDefaultsController::sharedInstance();
    } else {
        // The controller registers once per process; a later fixture registers for its own
        // store, with the separators of the user's locale as the first registration did.
        const QLocale locale;
        NBUserDefaultsController::resetRegisteredDefaults();
        NBUserDefaultsController::registerDefaults(NBUserDefaultsController::registrationDictionary(
            (resourcesFolder() + "/Defaults.plist").toStdString(),
            locale.decimalPoint().toStdU16String(), locale.groupSeparator().toStdU16String()));
    }
    // Tests type exactly the text they mean; the tests of the typing aids turn them on.
    for (const char* aid :
         {"NBAddSpacesAroundOperators", "NBAddClosingBracket", "NBAddClosingQuotationMarks"})
        m_settings->setObject(aid, false);
    // The first-run tutorial's bubbles would float over every other test's windows; its own
    // tests clear the flag.
    m_settings->setObject("NBTutorialHasRun", true);
}

void AppTest::prepareResources() {
    const QString source = sourceResources();
    // Units.plist is the marker that the source folder really holds the resources; without it the
    // copy below would be empty.
    ASSERT_TRUE(QFileInfo(source + "/Units.plist").isFile()) << source.toStdString();
    QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = resourcesFolder() + "/" + QDir(source).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite an existing target, but the root is a fresh temporary
        // folder, so each file is copied once.
        QFile::copy(path, target);
    }
    // Writes a file only when neither the copy nor an earlier call produced it, so real resources
    // always win over these defaults.
    const auto ensure = [this](const QString& name, const QByteArray& bytes) {
        if (!QFileInfo::exists(resourcesFolder() + "/" + name))
            writeFile(resourcesFolder() + "/" + name, bytes);
    };
    ensure("Defaults.plist", kDefaults);
    ensure("Reference/reference_index.html", kReferencePage);
    ensure("General Examples.numbera", "<?xml version=\"1.0\"?>\n");
    ensure("Disclaimer.html", "<html><body><p>Disclaimer.</p></body></html>");
    ensure("Credits.html", "<html><body><p>Credits.</p></body></html>");
}

NBAppController& AppTest::launch(const QStringList& arguments,
                                 const std::function<void(NBAppController&)>& beforeLaunch) {
    // At most one controller exists at a time; the previous one runs its termination before the
    // new one reads the same folders.
    if (m_app) quit();
    m_app = std::make_unique<NBAppController>(*m_settings, resourcesFolder().toStdString(),
                                              dataFolder().toStdString());
    // Runs before launch restores windows, so a hook can change the controller's setup for that
    // restore.
    if (beforeLaunch) beforeLaunch(*m_app);
    m_app->launch(arguments);
    // EXPECT rather than ASSERT: a launch that never finishes loading fails the test but still
    // returns the controller.
    EXPECT_TRUE(pumpEventsUntil([this] { return m_app->environmentController()->isLoaded(); }));
    return *m_app;
}

NBDocumentWindow* AppTest::firstDocumentWindow(QSize size) {
    // Set before launch because the launch reads this flag; otherwise a welcome window could open
    // instead of a document.
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    if (app.documents().documents().empty()) app.documents().newDocument();
    NBDocumentWindow* window = app.documents().documents().front();
    window->resize(size);
    return window;
}

NBDocumentWindow* AppTest::windowWithTypedLines(const QStringList& lines) {
    NBDocumentWindow* window = firstDocumentWindow(QSize(700, 420));
    window->show();
    QApplication::setActiveWindow(window);
    window->textView()->setFocus();
    for (int i = 0; i < lines.size(); ++i) {
        // Return goes between lines only, so the insertion point ends after the last typed line
        // rather than on a new empty one.
        if (i) QTest::keyClick(window->textView(), Qt::Key_Return);
        QTest::keyClicks(window->textView(), lines[i]);
    }
    QCoreApplication::processEvents();
    return window;
}

void AppTest::quit() {
    if (!m_app) return;
    // Termination work runs while the controller still exists; reset then destroys it, and the
    // deferred-delete flush removes windows it scheduled with deleteLater.
    m_app->applicationWillTerminate();
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pumpEventsFor(20);
}

void AppTest::TearDown() {
    // Stopped first so it cannot fire during quit's event pumping after the test body has
    // finished.
    m_watchdog.stop();
    quit();
    // The standard settings are cleared before the fixture drops its own pointer, leaving no
    // global reference to a store whose folder is about to go.
    Settings::setStandard(nullptr);
    m_settings.reset();
    pumpEventsFor(10);
}
