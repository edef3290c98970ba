/*
 * Runs the application's life from construction to quit. The constructor wires the settings' write
 * failures into the background writes and filters every event of the application. launch builds
 * the controllers, restores windows, opens files and an untitled document, then hands on URL
 * events. The environment's changes reach each open document through handlers set in
 * setupControllers, which the destructor clears before it destroys the objects those handlers
 * point at. terminate asks about unsaved documents, then applicationWillTerminate saves the window
 * state, environment, keystrokes, colours and settings, and lets the background writes finish
 * before the exit handler runs.
 */
#include "NBAppController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>
#include <cstdlib>

#include "ATMailHelper.h"
#include "Diagnostics.h"
#include "FileWriter.h"
#include "NBAppCommandTable.h"
#include "NBAppResources.h"
#include "NBApplicationCommands.h"
#include "NBBackgroundWrites.h"
#include "NBColorController.h"
#include "NBDefaultFontChooser.h"
#include "NBDialogsController.h"
#include "NBDocumentController.h"
#include "NBDocumentDrafts.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEditCommands.h"
#include "NBFileWriting.h"
#include "NBFindPanel.h"
#include "NBGlobalActionController.h"
#include "NBInterfaceLocalizer.h"
#include "NBLocalizationHelper.h"
#include "NBMathKey.h"
#include "NBMathKeyFieldEditor.h"
#include "NBMathKeyPreferencesPane.h"
#include "NBMenuController.h"
#include "NBNumeralsWindowController.h"
#include "NBOnScreenPlacement.h"
#include "NBPreferencesWindowController.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBUserDefaultsController.h"
#include "NBWindowRestoration.h"
#include "NBWindowShortcuts.h"
#include "NKCurrenciesManager.h"
#include "NKCurrency.h"
#include "NKFunctions.h"
#include "NSLocalizedString.h"
#include "QtSettings.h"
#include "ResourceBundle.h"

// The version comes from the build (the project's one version), never from a fallback here.
#if !defined(NUMBERA_APP_VERSION) || !defined(NUMBERA_APP_BUILD)
#error "NUMBERA_APP_VERSION and NUMBERA_APP_BUILD come from the build"
#endif

// The kit's colour controller joins the controller lives; the application saves its colours
// itself, through the background writes.
class NBColorControllerLife : public NBControllerLife {
  public:
    void beginLife() override { m_controller.beginLife(); }
    // Ending its life saves nothing: the colours are written at termination through save, as a job
    // of the background writes.
    void endLife() override {}
    bool save(NSError* error) { return m_controller.endLife(error); }
    const std::optional<std::string>& partlyReadFile() const {
        return m_controller.partlyReadFile();
    }
    const std::optional<std::string>& dataSourcePath() const {
        return m_controller.dataSourcePath();
    }

  private:
    NBColorController m_controller;
};

namespace {

// Set by the constructor; the destructor clears it only while it still points at that controller,
// so a later controller keeps its own.
NBAppController* s_appController = nullptr;

// None when the write succeeded, or wrote nothing without failing; else the reason.
std::optional<QString> writeFailureOf(const std::function<bool(NSError*)>& write) {
    NSError error;
    // The code starts at 0 so that a write which returns false without setting a code counts as
    // writing nothing rather than as a failure: false with code 0 gives none.
    error.code = 0;
    if (write(&error) || error.code == 0) return std::nullopt;
    return QString::fromStdU16String(error.localizedDescription);
}

// The data files that could not be read entirely: the user hears of them once, and that
// nothing of them is lost.
void showPartlyReadFilesAlert(const std::vector<std::string>& files) {
    QStringList names;
    for (const std::string& file : files)
        names << QStringLiteral("“%1”").arg(QFileInfo(QString::fromStdString(file)).fileName());
    // The folder is taken from the first file alone, so files must not be empty; the one caller
    // checks that before it calls.
    const QString folder = QFileInfo(QString::fromStdString(files.front())).absolutePath();
    auto* alert = new QMessageBox(
        QMessageBox::Warning,
        QCoreApplication::translate("NBAppController", "Some of your data could not be read"),
        QCoreApplication::translate("NBAppController",
                                    "%1 in %2 could not be read entirely. Numbera goes on with "
                                    "what it could read, and keeps the file as it is, with the "
                                    "ending “.unreadable”, before it saves this data again.")
            .arg(names.join(QStringLiteral(", ")), folder),
        QMessageBox::Ok, QApplication::activeWindow());
    alert->setObjectName(QStringLiteral("partlyReadFilesAlert"));
    // The alert frees itself once closed; open shows it without blocking the launch that queued
    // it.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

}  // namespace

NBAppController::NBAppController(QtSettings& settings, std::string resourcesFolder,
                                 std::optional<std::string> dataFolder, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_resourcesFolder(std::move(resourcesFolder)),
      m_dataFolder(dataFolder ? std::move(dataFolder) : applicationSupportDirectory()) {
    // Set before anything else so that the code run from the constructor can already reach the
    // controller through appController.
    s_appController = this;
    m_undoGroup = new QUndoGroup(this);
    m_backgroundWrites = new NBBackgroundWrites(this);
    // The settings are written as they change: a failure is tried again, and told once.
    connect(&m_settings, &QtSettings::writeFailed, m_backgroundWrites,
            [this](const QString& path, const QString& reason) {
                // The retry callable synchronizes the settings again, so a later attempt writes
                // the values they hold then, not those of the failed write.
                m_backgroundWrites->failed(QStringLiteral("settings"), tr("the settings"), path,
                                           reason, [this] { return m_settings.synchronize(); });
            });
    connect(&m_settings, &QtSettings::writeSucceeded, m_backgroundWrites,
            [this] { m_backgroundWrites->succeeded(QStringLiteral("settings")); });
    initialize(m_resourcesFolder);
    // The application's own rule decides when the last window ends it (Qt's would end it while
    // the self-test has closed every window, or while quitting closes one after another).
    QApplication::setQuitOnLastWindowClosed(false);
    // Installed on the application, so the filter sees events of every window, dialogs and panels
    // included.
    qApp->installEventFilter(this);
}

NBAppController::~NBAppController() {
    qApp->removeEventFilter(this);
    // Windows go before the controllers their menus call.
    delete m_findPanel.data();
    m_preferences.reset();
    if (m_environmentController) {
        // These handlers capture the document manager and this controller; they are cleared before
        // those go, so no environment change can call into a destroyed manager.
        m_environmentController->setRefreshHandler({});
        m_environmentController->setVariablesHandler({});
        m_environmentController->setValuesHandler({});
        m_environmentController->setPartlyReadFilesHandler({});
    }
    if (m_documents) m_documents->closeAllDocuments();
    // The performer holds a raw pointer to the menu controller, so it is cleared before that
    // controller is reset.
    NBApplicationCommands::setPerformer({});
    m_menuController.reset();
    m_globalActions.reset();
    m_dialogs.reset();
    m_documents.reset();
    m_environmentController.reset();
    if (s_appController == this) s_appController = nullptr;
}

NBAppController* NBAppController::appController() { return s_appController; }

void NBAppController::initialize(const std::string& resourcesFolder) {
    NKSetApplicationIdentity({u"" NUMBERA_APP_VERSION, kBundleIdentifier, u"" NUMBERA_APP_BUILD});
    if (!ResourceBundle::main())
        ResourceBundle::setMain(std::make_shared<ResourceBundle>(resourcesFolder));
    NBUserDefaultsController::setResourcesFolder(resourcesFolder);
    NBUserDefaultsController::setDefaultFontProvider(
        NBDefaultFontChooser::defaultFontForExampleString);
    NBUserDefaultsController::sharedInstance();
    if (std::getenv("NSZombieEnabled")) {
        Diagnostics::error("NSZombieEnabled/NSAutoreleaseFreedObjectCheckEnabled enabled!");
        return;
    }
    if (std::getenv("NSAutoreleaseFreedObjectCheckEnabled"))
        Diagnostics::error("NSZombieEnabled/NSAutoreleaseFreedObjectCheckEnabled enabled!");
}

QString NBAppController::dataFolder() const {
    // An empty string when there is no data folder; callers that write check m_dataFolder first.
    return m_dataFolder ? QString::fromStdString(*m_dataFolder) : QString();
}

// Launch

void NBAppController::launch(const QStringList& arguments) {
    QStringList files;
    QStringList urls;
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        if (url.scheme() == QLatin1String("numbera"))
            urls << argument;
        else if (url.isLocalFile())
            files << url.toLocalFile();
        else if (!argument.isEmpty() && !argument.startsWith('-'))
            files << argument;
    }
    // The order matters: restored windows come first, so opened files appear in front of them and
    // an untitled document opens only when neither produced a window.
    applicationWillFinishLaunching();
    restoreWindows();
    applicationDidFinishRestoringWindows();
    openFiles(files);
    if (m_documents->documents().empty() && applicationShouldOpenUntitledFile())
        openUntitledDocumentAtLaunch();
    applicationDidFinishLaunching();
    // Called only after applicationDidFinishLaunching has cleared m_isLaunching; during the launch
    // windowStateMayHaveChanged returns at once, so this starts the first keeping of the state.
    windowStateMayHaveChanged();
    // URL events arrive once the application has finished launching.
    for (const QString& url : urls) handleGetURLEvent(url);
}

void NBAppController::applicationWillFinishLaunching() {
    // The temporary files of saves and exports that an earlier session did not finish (it was
    // killed), wherever they are; from now on each write records its own.
    if (m_dataFolder) {
        // Temporary files recorded by an earlier session are removed before recording starts
        // again, so the records of this session are not deleted with them.
        const QString records = NBWritesInProgressFolder();
        FileWriter::removeRecordedTemporaryFiles(QFile::encodeName(records).toStdString());
        QDir().mkpath(records);
        FileWriter::setTemporaryFileRecords(QFile::encodeName(records).toStdString());
    }
    // The mail program has read the pages mailed in earlier launches.
    ATMailHelper::pruneAttachments();
    // m_isLaunching is set after the controllers exist and before their lives begin, so the
    // last-window check and the window-state keeping stay quiet until the launch ends.
    setupControllers();
    m_isLaunching = true;
    beginControllerLives();
}

void NBAppController::setupControllers() {
    m_userDefaultsController = &NBUserDefaultsController::sharedInstance();
    m_colorController = std::make_unique<NBColorControllerLife>();

    m_environmentController =
        std::make_unique<NBEnvironmentController>(m_resourcesFolder, m_dataFolder);
    // The delegate is set before loadEnvironment, so the will-load and did-load callbacks below
    // run for the first environment.
    m_environmentController->setDelegate(this);
    NBEnvironmentController::setApplicationController(m_environmentController.get());
    m_environmentController->loadEnvironment();
    // The keystroke replacements: the user's list, else the shipped one.
    NBMathKeyController::sharedInstance().beginLife(
        m_dataFolder ? *m_dataFolder + "/Mathkeys.plist" : std::string(),
        m_resourcesFolder.empty() ? std::string() : m_resourcesFolder + "/Mathkeys.plist");

    m_documents = std::make_unique<NBDocumentManager>();
    m_documents->setDataFolder(dataFolder());
    // A limit of zero leaves the manager's own limit in place.
    if (m_documentTokenLimit) m_documents->setTokenLimit(m_documentTokenLimit);
    connect(m_documents.get(), &NBDocumentManager::documentWillClose, this,
            &NBAppController::documentWillClose);
    // A document that comes, goes or gets a draft changes what the window state keeps.
    connect(m_documents.get(), &NBDocumentManager::documentsChanged, this, [this] {
        // documentsChanged fires for every document that comes or goes; UniqueConnection stops a
        // window already connected from being connected again on each firing.
        for (NBDocumentWindow* window : m_documents->documents())
            connect(&window->document(), &NBDocumentController::draftPathChanged, this,
                    &NBAppController::windowStateMayHaveChanged, Qt::UniqueConnection);
        windowStateMayHaveChanged();
    });
    m_documents->setWindowPreparer([this](QMainWindow* window) { prepareWindow(window); });
    // Changes of the environment reach every open document.
    NBDocumentManager* open = m_documents.get();
    const auto reloadNumerals = [this] {
        if (m_globalActions)
            if (NBNumeralsWindowController* numerals = m_globalActions->loadedNumeralsWindow())
                numerals->reloadContent();
    };
    m_environmentController->setRefreshHandler([open, reloadNumerals] {
        for (NBDocumentWindow* window : open->documents())
            window->document().refreshForEnvironmentChange();
        reloadNumerals();
    });
    m_environmentController->setValuesHandler(
        [open, reloadNumerals](const NBChangedVariableNames& changed) {
            for (NBDocumentWindow* window : open->documents())
                window->document().updateDocumentForChangedValues(changed);
            reloadNumerals();
        });
    m_environmentController->setVariablesHandler(
        [open](const std::vector<std::shared_ptr<NCVariable>>& variables,
               const NBChangedVariableNames& changed) {
            for (NBDocumentWindow* window : open->documents())
                window->document().updateDocumentForChangedGlobalVariables(variables, changed);
        });

    m_environmentController->setPartlyReadFilesHandler(
        [this](const std::vector<std::string>& files) {
            // After the launch's windows show: the alert comes in front of them. By then the
            // application's own files, the colours and the keystroke list, are read too.
            QMetaObject::invokeMethod(
                this,
                [this, files] {
                    std::vector<std::string> all = files;
                    // One alert lists the environment's files, the colours file and the keystroke
                    // list together, and none shows when every file was read whole.
                    if (m_colorController)
                        if (const auto& colors = m_colorController->partlyReadFile())
                            all.push_back(*colors);
                    if (const auto& keys = NBMathKeyController::sharedInstance().partlyReadFile())
                        all.push_back(*keys);
                    if (!all.empty()) showPartlyReadFilesAlert(all);
                },
                Qt::QueuedConnection);
        });

    // The interface follows the content language's localisation, as the environment does.
    std::optional<std::string> localization = NBLocalizationHelper::languageCodeForContentLanguage(
        NBUserDefaultsController::contentLanguage());
    // Without a localisation for the content language, the bundle's first preferred one is used;
    // with none of those either it stays empty.
    if (!localization) {
        const auto preferred = ResourceBundle::main()->preferredLocalizations();
        if (!preferred.empty()) localization = preferred.front();
    }
    NBDialogsController::Actions dialogActions;
    dialogActions.openExampleDocument = [this] { m_globalActions->openExampleDocument(); };
    dialogActions.watchIntroductionMovie = [this] { m_globalActions->watchIntroductionMovie(); };
    dialogActions.continueToNumbera = [this] {
        // A document is made only when none is open and no quit is running, so continuing from the
        // welcome window never adds a second one or opens one while quitting.
        if (m_documents->documents().empty() && !isTerminating()) m_documents->newDocument();
    };
    m_dialogs = std::make_unique<NBDialogsController>(localization, std::move(dialogActions));
    // Built after the dialogs and the document manager, which it keeps references to.
    m_globalActions = std::make_unique<NBGlobalActionController>(*m_dialogs, *m_documents);

    NBDocumentManager* documents = m_documents.get();
    m_menuController = std::make_unique<NBMenuController>(
        NBAppCommandTable(*this, NBUserDefaultsController::isInDeveloperMode()));
    NBApplicationCommands::setPerformer([menus = m_menuController.get()](const QString& command) {
        return menus->perform(command);
    });
    m_menuController->setDynamicMenuFiller(QStringLiteral("openRecent"), [documents](QMenu* menu) {
        for (const QString& path : NBDocumentManager::recentDocuments()) {
            QAction* entry = menu->addAction(
                QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&")));
            entry->setToolTip(path);
            connect(entry, &QAction::triggered, documents,
                    [documents, path] { documents->openDocument(path); });
        }
        // The separator comes only after recent entries, and Clear Menu is disabled while the list
        // is empty.
        if (!menu->isEmpty()) menu->addSeparator();
        QAction* clear =
            menu->addAction(NBAppResources::toQString(NSLocalizedString(u"Clear Menu")),
                            [] { NBDocumentManager::clearRecentDocuments(); });
        clear->setObjectName(QStringLiteral("clearRecentDocuments"));
        clear->setEnabled(!NBDocumentManager::recentDocuments().isEmpty());
    });
    m_menuController->setWindowLister([documents] {
        std::vector<QWidget*> windows;
        for (NBDocumentWindow* window : documents->documents()) windows.push_back(window);
        return windows;
    });
    // Undo and Redo name the step they would take, in a document or a panel's window.
    m_menuController->setMenuUpdater([this] {
        // The titles are rebuilt each time the menus update, with ampersands doubled as in Open
        // Recent, so the step named is always the current one.
        if (QAction* undo = m_menuController->action(QStringLiteral("undo:")))
            undo->setText(QString(undoTitle(true)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (QAction* redo = m_menuController->action(QStringLiteral("redo:")))
            redo->setText(
                QString(undoTitle(false)).replace(QLatin1Char('&'), QStringLiteral("&&")));
    });
    // The windows without a menu bar still answer the application's own keys (Quit…).
    m_dialogs->setWindowPreparer([menus = m_menuController.get()](QWidget* window) {
        menus->addApplicationShortcuts(window);
    });
    // The document commands act on the active document window, else the last one opened.
    m_menuController->setDocumentCommands(
        [documents](const QString& command, int tag) {
            // With no current document the command does nothing, and validation returns false, so
            // the item is disabled.
            if (NBDocumentWindow* window = documents->currentDocument())
                window->document().performCommand(command, tag);
        },
        [documents](const QString& command, QAction* item) {
            NBDocumentWindow* window = documents->currentDocument();
            return window && window->document().validateMenuItem(command, item);
        });
    m_globalActions->setNumeralsEnvironment(m_environmentController.get(), m_undoGroup,
                                            [this](QMainWindow* window) { prepareWindow(window); });
}

QString NBAppController::undoTitle(bool undo) const {
    // Gives the verb alone when there is no step, else the verb, a space and the step's name; a
    // document window wins over a panel's undo stack.
    const QString verb = QString::fromStdU16String(NSLocalizedString(undo ? u"Undo" : u"Redo"));
    QString step;
    if (NBDocumentWindow* window = NBEditCommands::activeDocumentWindow()) {
        const NBTextViewController& text = window->document().textViewController();
        step = undo ? text.undoActionName() : text.redoActionName();
    } else if (QUndoStack* stack = m_undoGroup->activeStack();
               stack && QApplication::activeWindow() == stack->parent()) {
        // A panel's window ("Undo Add Stock").
        step = undo ? stack->undoText() : stack->redoText();
    }
    return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
}

std::vector<NBControllerLife*> NBAppController::controllers() {
    // "userDefaultsController", "colorController", "mathKeyController", "menuController";
    // there is no keystroke-replacement controller yet.
    return {m_userDefaultsController, m_colorController.get(), nullptr, m_menuController.get()};
}

NBPreferencesWindowController& NBAppController::preferencesController() {
    // Made on first use; the keystroke pane is told the menus' mnemonics only if the menu
    // controller exists by then.
    if (!m_preferences) {
        m_preferences = std::make_unique<NBPreferencesWindowController>();
        auto* mathKeys = new NBMathKeyPreferencesPane;
        // A replacement on a menu's key is taken only after a warning.
        if (m_menuController)
            mathKeys->setMenuMnemonics(m_menuController->menuMnemonics(),
                                       m_menuController->menuBarTitles());
        m_preferences->setPaneWidget(NBPrefPaneMathKey, mathKeys);
    }
    return *m_preferences;
}

NBFindPanel& NBAppController::findPanel() {
    // Created on first use and held through a QPointer, so it is made again if the panel was
    // destroyed; both callbacks look up the current document at each call.
    if (!m_findPanel)
        m_findPanel = new NBFindPanel(
            [documents = m_documents.get()]() -> QTextEdit* {
                NBDocumentWindow* window = documents->currentDocument();
                return window ? window->textView() : nullptr;
            },
            [documents = m_documents.get()](const std::vector<std::pair<int, int>>& ranges,
                                            const QString& replacement, const QString& step) {
                NBDocumentWindow* window = documents->currentDocument();
                // Without a current document there is nothing to replace, and the callback reports
                // false.
                return window && window->document().replaceText(ranges, replacement, step);
            });
    return *m_findPanel;
}

void NBAppController::prepareWindow(QMainWindow* window) {
    m_menuController->installMenuBar(window);
    NBInterfaceLocalizer::localizeWidget(window);
}

void NBAppController::applicationDidFinishRestoringWindows() {
    // After restoring, a new document is made only if no window came back, iCloud storage is on
    // and the user wants a new document at launch.
    if (m_documents->documents().empty() && iCloudStorageEnabled() &&
        NBUserDefaultsController::wantsNewDocumentOnLaunch())
        m_documents->newDocument();
}

bool NBAppController::applicationShouldOpenUntitledFile() const {
    // The welcome window takes the place of the first document.
    if (NBUserDefaultsController::isFirstLaunch() &&
        NBUserDefaultsController::showsWelcomeWindowOnLaunch() && m_isLaunching)
        return false;
    return true;
}

void NBAppController::applicationDidFinishLaunching() {
    if (NBUserDefaultsController::showsWelcomeWindowOnLaunch()) {
        if (NBUserDefaultsController::isFirstLaunch())
            NBUserDefaultsController::setValueForKey("NBShowWelcomeWindowOnLaunch", false);
        m_dialogs->showWelcomeWindow();
    }
    m_isLaunching = false;
}

bool NBAppController::applicationShouldHandleReopen(bool hasVisibleWindows) {
    // True tells the caller to go on with its own reopening; false means a new document was made
    // here and nothing else is needed.
    if (hasVisibleWindows || !iCloudStorageEnabled() ||
        !NBUserDefaultsController::wantsNewDocumentOnLaunch())
        return true;
    m_documents->newDocument();
    return false;
}

void NBAppController::reopen() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Tool windows and non-main windows are skipped; the first visible main window is restored
        // from minimised, raised and activated, and nothing new opens.
        if (window->isVisible() && window->windowType() != Qt::Tool &&
            qobject_cast<QMainWindow*>(window)) {
            if (window->isMinimized())
                window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                                       Qt::WindowActive);
            window->raise();
            window->activateWindow();
            return;
        }
    }
    // When applicationShouldHandleReopen made a document it returns false, so no second untitled
    // document follows.
    if (applicationShouldHandleReopen(false) && applicationShouldOpenUntitledFile())
        openUntitledDocumentAtLaunch();
}

void NBAppController::openUntitledDocumentAtLaunch() {
    if (NBUserDefaultsController::wantsNewDocumentOnLaunch()) {
        m_documents->newDocument();
        return;
    }
    // The user asked for no new document: the file dialog offers one to open instead, once the
    // launch is over (cancelled, no window is left and the application ends).
    QMetaObject::invokeMethod(
        this, [this] { m_menuController->perform(QStringLiteral("openDocument:")); },
        Qt::QueuedConnection);
}

void NBAppController::openFiles(const QStringList& paths) {
    for (const QString& path : paths) m_documents->openDocument(path);
}

void NBAppController::handleGetURLEvent(const QString& url) {
    const QUrl parsed(url);
    if (parsed.host() != QLatin1String("quickreference")) return;
    if (NBGlobalActionController* global = NBGlobalActionController::sharedInstance())
        global->showReferenceSheet();
    // numbera://quickreference/units opens the reference at its section on units; a section
    // the page does not have leaves it where it was.
    const QString section = parsed.path(QUrl::FullyDecoded).section(QLatin1Char('/'), 1, 1);
    // The section is asked for only while the reference window is visible, so a failed showing
    // leaves nothing open.
    if (!section.isEmpty() && m_dialogs->referenceWindowVisible()) m_dialogs->showSection(section);
}

// Environment

void NBAppController::environmentControllerWillLoadEnvironment(NBEnvironmentController&,
                                                               NKEnvironment& environment) {
    // Set before loading, so the environment's units are built with the user's preferences already
    // in place.
    if (auto units = environment.unitsManager())
        NBUserDefaultsController::setUnitPreferencesOnUnitManager(*units);
}

void NBAppController::environmentControllerDidLoadEnvironment(NBEnvironmentController&,
                                                              NKEnvironment& environment) {
    // Only when no base currency has been chosen: the locale's best currency becomes the base, and
    // it is marked favourite and enabled if the full list knows its code.
    if (NBUserDefaultsController::baseCurrencyCode().empty()) {
        const auto localization = environment.localizationManager();
        const std::u16string code =
            localization ? localization->bestCurrencyCodeForCurrentLocale() : std::u16string();
        if (!code.empty()) {
            NBUserDefaultsController::setBaseCurrencyCode(code);
            auto currencies = environment.fullCurrenciesManager();
            if (auto currency = currencies ? currencies->currencyWithCode(code) : nullptr) {
                currency->setFavourite(true);
                currency->setEnabled(true);
            }
        }
    }
    if (NBUserDefaultsController::isFirstLaunch())
        NBUserDefaultsController::migratePreferencesFromPreviousVersionsIfNecessary();
}

// Termination

void NBAppController::terminate() {
    // A second request while one is in progress is ignored, whether it comes from the menu, a
    // shortcut or a signal.
    if (isTerminating()) return;
    m_terminating = true;
    // Recorded before the questions close any window.
    m_quitWindows = restorableWindows();
    m_documents->reviewUnsavedDocuments([this](bool allAnswered) {
        // A quit that finished meanwhile, such as one from a signal, makes this late answer do
        // nothing.
        if (m_terminated) return;
        if (!allAnswered) {
            // A question answered with Cancel ends the quit: the terminating flag and the windows
            // recorded for it are dropped, and the application runs on.
            m_terminating = false;
            m_quitWindows.reset();
            return;
        }
        finishTerminating();
    });
}

void NBAppController::terminateOnSignal() {
    // Nobody is there to answer a question.
    m_quitBySignal = true;
    terminateWithoutAsking();
}

void NBAppController::terminateWithoutAsking() {
    // Sets the flag so the last-window check and the window-state keeping stop while the files are
    // saved.
    m_terminating = true;
    finishTerminating();
}

void NBAppController::finishTerminating() {
    applicationWillTerminate();
    // Without an exit handler the files are saved but nothing ends the application here.
    if (m_exitHandler) m_exitHandler();
}

std::shared_ptr<void> NBAppController::keepRunning() {
    // Each token keeps the application alive when its last window closes; destroying the last copy
    // lowers the count and checks again.
    ++m_keepRunningCount;
    QPointer<NBAppController> self = this;
    // The shared pointer owns nothing, only its deleter matters; the QPointer skips the deleter's
    // work if the controller is gone first.
    return std::shared_ptr<void>(nullptr, [self](void*) {
        if (!self) return;
        --self->m_keepRunningCount;
        self->scheduleLastWindowCheck();
    });
}

bool NBAppController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Drop:
            // Input events that may change a document first let queued expressions be rewritten,
            // so the input acts on the rewritten text.
            NBDocumentController::rewriteQueuedExpressionsBeforeInput();
            break;
        default:
            break;
    }
    // Alerts show over the middle of their window, as desktops show them.
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched))
        NBCenterOnItsWindow(static_cast<QWidget*>(watched));
    // Hiding or closing a window may leave none open, so the check is scheduled; it runs only once
    // the event has been handled.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        scheduleLastWindowCheck();
    // An Alt chord that reached a field types nothing there, in every window. The text decides
    // after its keystroke replacements, and the field that records a keystroke takes every one.
    if (event->type() == QEvent::KeyPress && NBIsTextField(watched) &&
        !qobject_cast<NBTextView*>(watched) && !qobject_cast<NBMathKeyFieldEditor*>(watched) &&
        NBIsMeaninglessAltChord(*static_cast<QKeyEvent*>(event)))
        return true;
    // What the window state keeps changes with the windows and with what the user does in them.
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // Only top-level windows count for moves, resizes and visibility; key and mouse
            // releases and wheel turns count anywhere, as they may change the selection or scroll.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                windowStateMayHaveChanged();
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            windowStateMayHaveChanged();
            break;
        default:
            break;
    }
    // Ctrl+W closes any window: an alert, a sheet or a file dialog as Escape does (its Cancel),
    // the others through their own shortcuts.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only while a dialog is the active window; the Escape is sent to the widget that got
        // Ctrl+W and the original key is swallowed, so dialogs close as if cancelled.
        if (key->key() == Qt::Key_W && key->modifiers() == Qt::ControlModifier &&
            qobject_cast<QDialog*>(QApplication::activeWindow())) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &escape);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool NBAppController::hasOpenWindow() const {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows, child windows and windows kept off screen do not count as open.
        if (!window->isVisible() || window->parentWidget() ||
            window->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        const Qt::WindowType type = window->windowType();
        // Popups, tooltips, splash screens and the desktop never keep the application running.
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
            type == Qt::Desktop)
            continue;
        return true;
    }
    return false;
}

void NBAppController::scheduleLastWindowCheck() {
    // Many hides and closes in one pass schedule a single check, queued so a window that replaces
    // a closing one is already open when it runs.
    if (m_lastWindowCheckScheduled) return;
    m_lastWindowCheckScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lastWindowCheckScheduled = false;
            // No signal during launch, during a quit, while a token from keepRunning lives, or
            // while any window remains open.
            if (m_isLaunching || isTerminating() || m_keepRunningCount > 0 || hasOpenWindow())
                return;
            emit lastWindowClosed();
        },
        Qt::QueuedConnection);
}

void NBAppController::applicationWillTerminate() {
    // Runs once: a signal arriving during a quit already finishing does not save the files again.
    if (m_terminated) return;
    m_terminated = true;
    // The window state goes first, while the document windows still exist to write their drafts.
    saveWindowStateAtQuit();
    // Each data file that fails is handed to the background writes by the environment.
    if (m_environmentController) m_environmentController->saveEnvironment();
    if (m_dataFolder)
        NBMathKeyPreferencesPane::saveKeystrokeList(NBMathKeyController::sharedInstance());
    // The controller lives end before the colours are written, so the colour job saves what they
    // held at their end.
    endControllerLives();
    if (m_colorController)
        if (const auto& path = m_colorController->dataSourcePath())
            NBBackgroundWrites::run(
                QStringLiteral("colours"), tr("the colours"), QString::fromStdString(*path),
                [colors = m_colorController.get()]() -> std::optional<QString> {
                    return writeFailureOf([colors](NSError* error) { return colors->save(error); });
                });
    // The settings record the running version before their final synchronize.
    m_settings.setDictionary("NBCreatorVersion", appInfoDictionary());
    m_settings.synchronize();
    // What failed is tried again; the user, when there to answer, decides whether to quit
    // without it.
    m_backgroundWrites->finishBeforeQuitting(!m_quitBySignal);
}
