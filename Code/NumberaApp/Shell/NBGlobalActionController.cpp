/*
 * Carries out application-wide menu actions: font size steps, the welcome, reference and
 * disclaimer windows (handed to the dialogs controller), the mail, movie and website addresses,
 * the example document, the About panel and the Numbers window. Every address goes through
 * openURL, which passes only valid mailto, http and https URLs to m_urlOpener; by default that
 * runs xdg-open. A rejected URL or a failed opener shows an alert with the address and a Copy
 * Address button. The instance registers itself in a file-level pointer when constructed.
 * setNumeralsEnvironment must be called before numeralsWindowController can build the Numbers
 * window, which this controller deletes, together with the About panel.
 */
#include "NBGlobalActionController.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBDialogsController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEnvironmentController.h"
#include "NBGlobalActionTexts.h"
#include "NBInterfaceLocalizer.h"
#include "NBMenuHeadings.h"
#include "NBNumeralsWindowController.h"
#include "NBOnScreenPlacement.h"
#include "NBTextAttributes.h"
#include "NBUserDefaultsController.h"
#include "NBWindowShortcuts.h"
#include "NSLocalizedString.h"

namespace {

// Set by the most recent constructor; the destructor clears it only if it still points to that
// instance.
NBGlobalActionController* s_shared = nullptr;

// How long a failure of the desktop's opener is still news: past it, the opener is taken to
// have handed the address on (a browser it started may run on in its place).
constexpr int kOpenerReportMilliseconds = 15000;

}  // namespace

// By default, every openURL call reaches openWithDesktop through m_urlOpener.
NBGlobalActionController::NBGlobalActionController(NBDialogsController& dialogs,
                                                   NBDocumentManager& documents, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_documents(documents) {
    s_shared = this;
    m_urlOpener = [this](const QUrl& url, const std::function<void()>& failed) {
        openWithDesktop(url, failed);
    };
}

// The About panel is created with no parent, so it is deleted here, along with the Numbers window
// controller; deleting null does nothing when neither was built.
NBGlobalActionController::~NBGlobalActionController() {
    if (s_shared == this) s_shared = nullptr;
    delete m_aboutPanel;
    delete m_numeralsWindowController;
}

NBGlobalActionController* NBGlobalActionController::sharedInstance() { return s_shared; }

void NBGlobalActionController::makeFontBigger() { NBTextAttributes::increaseDefaultFontSize(); }

void NBGlobalActionController::makeFontSmaller() { NBTextAttributes::decreaseDefaultFontSize(); }

void NBGlobalActionController::showWelcomeWindow() { m_dialogs.showWelcomeWindow(); }

void NBGlobalActionController::showDisclaimerWindow() { m_dialogs.showDisclaimerWindow(); }

void NBGlobalActionController::showReferenceSheet() { m_dialogs.showReferenceWindow(); }

void NBGlobalActionController::toggleReferenceSheet() {
    if (m_dialogs.referenceWindowVisible())
        m_dialogs.hideReferenceWindow();
    else
        m_dialogs.showReferenceWindow();
}

void NBGlobalActionController::sendFeedback() {
    openURL(NBGlobalActionTexts::feedbackMailURL(), NBGlobalActionTexts::kFeedbackAddress);
}

void NBGlobalActionController::submitBugReport() {
    openURL(NBGlobalActionTexts::bugReportMailURL(), NBGlobalActionTexts::kBugReportAddress);
}

// The address shown in a failure alert falls back to the raw URL when shownAddress is empty; the
// movie and website calls pass {}, so their alert shows the URL itself. StrictMode makes a
// malformed URL invalid rather than corrected, so it goes straight to the alert.
void NBGlobalActionController::openURL(const std::string& url, const std::string& shownAddress) {
    const QString address = QString::fromStdString(shownAddress.empty() ? url : shownAddress);
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const bool mail = parsed.scheme() == QLatin1String("mailto");
    // The web site's address comes from the settings: only a web or mail address goes to the
    // opener, never text it could take for an option of its own.
    if (!parsed.isValid() || (!mail && parsed.scheme() != QLatin1String("http") &&
                              parsed.scheme() != QLatin1String("https"))) {
        showUnopenedAddress(address, mail);
        return;
    }
    // The failure callback captures the address and kind by value because it can run long after
    // this call returns, from the opener's signals.
    m_urlOpener(parsed, [this, address, mail] { showUnopenedAddress(address, mail); });
}

// The process is parented to this controller and schedules its own deletion once it finishes or
// fails to start.
void NBGlobalActionController::openWithDesktop(const QUrl& url,
                                               const std::function<void()>& failed) {
    // The desktop's own opener, watched: where it has nothing to open the address with, the
    // user hears of it and gets the address to use by hand.
    auto* opener = new QProcess(this);
    opener->setObjectName(QStringLiteral("urlOpener"));
    opener->setProgram(QStringLiteral("xdg-open"));
    // The URL is passed as a single, fully encoded argument, so spaces or other special characters
    // cannot split it into several arguments.
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    // Held in a shared pointer so the timer outlives this call and stays alive inside the finished
    // handler.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    connect(opener, &QProcess::finished, this,
            [opener, failed, started](int code, QProcess::ExitStatus status) {
                opener->deleteLater();
                // A crash or non-zero exit counts as failure only within 15000 ms of start: an
                // opener that exits with code 3 after 2 s brings up the alert, while one that
                // exits after 20 s does not.
                if ((status != QProcess::NormalExit || code != 0) &&
                    started->elapsed() < kOpenerReportMilliseconds)
                    failed();
            });
    connect(opener, &QProcess::errorOccurred, this, [opener, failed](QProcess::ProcessError error) {
        // When the process fails to start, Qt emits no finished signal, so that case is handled
        // here; other errors are left to the finished handler.
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        failed();
    });
    opener->start();
}

void NBGlobalActionController::showUnopenedAddress(const QString& address, bool mail) {
    // Parented to the active window, if any, and window-modal then; with WA_DeleteOnClose and
    // open() the alert does not block and frees itself when closed.
    auto* alert = new QMessageBox(QApplication::activeWindow());
    alert->setObjectName(QStringLiteral("unopenedAddressAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Numbera"));
    alert->setText(NBAppResources::toQString(NSLocalizedString(
        mail ? u"No mail program could be started." : u"The web page could not be opened.")));
    alert->setInformativeText(
        NBAppResources::toQString(NSLocalizedString(mail ? u"Write to this address instead:"
                                                         : u"Open this address in a browser:")) +
        QStringLiteral("\n") + address);
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy =
        alert->addButton(NBMenuTitleWithMnemonic(
                             NBAppResources::toQString(NSLocalizedString(u"Copy Address")), u'C'),
                         QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyAddress"));
    QPushButton* ok = alert->addButton(QMessageBox::Ok);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // Copying leaves the alert open: the address is on the clipboard and still shown.
    copy->disconnect();
    connect(copy, &QPushButton::clicked, alert,
            [address] { QApplication::clipboard()->setText(address); });
    if (alert->parentWidget()) alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

// A missing resource or a failed open is logged and gives null; on success the selection is set to
// location 0.
NBDocumentWindow* NBGlobalActionController::openExampleDocument() {
    const auto path = NBAppResources::pathForResource("General Examples", "numbera", std::nullopt);
    if (!path) {
        Diagnostics::error("Warning! Could not find general example document");
        return nullptr;
    }
    NBDocumentWindow* document = m_documents.openDocument(*path);
    if (!document) {
        Diagnostics::error("Couldn't open the general example document");
        return nullptr;
    }
    document->setSelectedLocation(0);
    return document;
}

void NBGlobalActionController::watchIntroductionMovie() {
    openURL(NBGlobalActionTexts::introductionMovieURL(), {});
}

void NBGlobalActionController::goToWebsite() {
    // Nothing happens when the setting is absent or empty; a value that is present must still pass
    // openURL's scheme check.
    if (auto address = NBUserDefaultsController::stringForKey("NBURLWebsite");
        address && !address->empty())
        openURL(NBAppResources::toQString(*address).toStdString(), {});
}

// Takes the first comma-separated field of the GECOS entry, so "Full Name,Room 4" gives "Full
// Name". An empty field falls back to the login name, and a missing passwd entry or login name to
// $USER.
QString NBGlobalActionController::userFullName() {
    if (const passwd* entry = ::getpwuid(::getuid())) {
        const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
        const QString fullName = gecos.section(',', 0, 0).trimmed();
        if (!fullName.isEmpty()) return fullName;
        if (entry->pw_name) return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

// The user name is HTML-escaped before it replaces %@, so a name like "A & B" shows as written.
// The paragraph goes before the last </body>, matched case-insensitively, or is appended when
// there is none, which includes an empty page.
QString NBGlobalActionController::creditsHTML(const QString& creditsPage, const QString& userName) {
    const QString thanks = NBAppResources::toQString(
                               NSLocalizedString(u" We'd also like to thank %@ for using Numbera."))
                               .replace(QStringLiteral("%@"), userName.toHtmlEscaped());
    const QString paragraph = QStringLiteral("<p>") + thanks + QStringLiteral("</p>");
    QString page = creditsPage;
    const qsizetype bodyEnd = page.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (bodyEnd >= 0) return page.insert(bodyEnd, paragraph);
    return page + paragraph;
}

void NBGlobalActionController::showAboutPanel() {
    // The panel is built once and reused; later calls only show, raise and activate it.
    if (!m_aboutPanel) {
        auto* panel = new QWidget(nullptr, Qt::Window);
        panel->setObjectName(QStringLiteral("aboutPanel"));
        panel->setWindowTitle(QStringLiteral("About Numbera"));
        auto* layout = new QVBoxLayout(panel);
        auto* icon = new QLabel(panel);
        // Without an application icon the label stays empty, but it keeps its place in the layout.
        if (!QApplication::windowIcon().isNull())
            icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        auto* name = new QLabel(QStringLiteral("Numbera"), panel);
        QFont nameFont = name->font();
        nameFont.setBold(true);
        nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
        name->setFont(nameFont);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
        auto* version =
            new QLabel(NBAppResources::toQString(NBGlobalActionTexts::versionText()), panel);
        version->setObjectName(QStringLiteral("aboutVersion"));
        version->setTextFormat(Qt::PlainText);
        version->setAlignment(Qt::AlignCenter);
        layout->addWidget(version);
        auto* credits = new QTextBrowser(panel);
        credits->setObjectName(QStringLiteral("aboutCredits"));
        credits->setOpenExternalLinks(true);
        QString page;
        if (auto path = NBAppResources::pathForResource("Credits", "html", std::nullopt)) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly)) page = QString::fromUtf8(file.readAll());
        }
        // An unreadable credits file still gives a panel, showing only the thanks paragraph.
        if (page.isEmpty()) Diagnostics::error("Warning! Could not read the credits");
        credits->setHtml(creditsHTML(page, userFullName()));
        layout->addWidget(credits, 1);
        panel->resize(420, 460);
        NBInterfaceLocalizer::localizeWidget(panel);
        NBAddCloseShortcuts(panel);
        NBCenterWindowOnScreen(panel);
        NBKeepWindowOnScreen(panel);
        m_aboutPanel = panel;
    }
    m_aboutPanel->show();
    m_aboutPanel->raise();
    m_aboutPanel->activateWindow();
}

void NBGlobalActionController::setNumeralsEnvironment(
    NBEnvironmentController* environment, QUndoGroup* undoGroup,
    std::function<void(QMainWindow*)> windowPreparer) {
    // The values are only stored here; nothing is built until numeralsWindowController is first
    // called.
    m_numeralsEnvironment = environment;
    m_undoGroup = undoGroup;
    m_windowPreparer = std::move(windowPreparer);
}

NBNumeralsWindowController* NBGlobalActionController::numeralsWindowController() {
    // Built on first demand. completeLoading runs before construction, and the preparer, when one
    // is set, receives the new window. Without an environment this returns null, and
    // showNumeralsWindow then does nothing.
    if (!m_numeralsWindowController && m_numeralsEnvironment) {
        m_numeralsEnvironment->completeLoading();
        m_numeralsWindowController =
            new NBNumeralsWindowController(*m_numeralsEnvironment, m_undoGroup);
        if (m_windowPreparer) m_windowPreparer(m_numeralsWindowController);
        NBKeepWindowOnScreen(m_numeralsWindowController);
    }
    return m_numeralsWindowController;
}

// Returns null when the window has not been built yet, without building it.
NBNumeralsWindowController* NBGlobalActionController::loadedNumeralsWindow() const {
    return m_numeralsWindowController;
}

void NBGlobalActionController::showNumeralsWindow() {
    if (NBNumeralsWindowController* window = numeralsWindowController())
        window->showNumeralsWindow();
}
