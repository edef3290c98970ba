#include "NBBackgroundWrites.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "Diagnostics.h"
#include "NBInterfaceHelpers.h"
#include "ThreadPool.h"

namespace {

NBBackgroundWrites* s_shared = nullptr;

// The tries a quit makes before it gives up on a write, and the pause between them.
constexpr int kQuittingTries = 3;
constexpr unsigned long kQuittingPauseMilliseconds = 250;

// One thread: the writes to one file land in the order they were made.
ThreadPool& writingThread() {
    static ThreadPool thread(1, "background writes");
    return thread;
}

}  // namespace

void NBBackgroundWrites::runOnWritingThread(
    QObject* context, std::function<std::optional<QString>()> write,
    std::function<void(const std::optional<QString>&)> done) {
    QPointer<QObject> receiver = context;
    writingThread().async([receiver, write = std::move(write), done = std::move(done)] {
        std::optional<QString> failure = write();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        // Posted to the application, which outlives every window; the context is looked at
        // on its own thread only.
        QMetaObject::invokeMethod(
            application,
            [receiver, done, failure] {
                if (receiver && done) done(failure);
            },
            Qt::QueuedConnection);
    });
}

void NBBackgroundWrites::waitForWritingThread() { writingThread().waitUntilIdle(); }

NBBackgroundWrites::NBBackgroundWrites(QObject* parent) : QObject(parent) {
    if (!s_shared) s_shared = this;
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        ++m_retries;
        if (!retryNow()) scheduleRetry();
    });
    m_tellTimer = new QTimer(this);
    m_tellTimer->setSingleShot(true);
    connect(m_tellTimer, &QTimer::timeout, this, [this] { tell(); });
    m_sinceKey.start();
    // Every key the user presses, in any window, puts the alert off.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool NBBackgroundWrites::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) m_lastKeyPress = m_sinceKey.elapsed();
    return QObject::eventFilter(watched, event);
}

NBBackgroundWrites::~NBBackgroundWrites() {
    if (s_shared == this) s_shared = nullptr;
    delete m_alert.data();
}

NBBackgroundWrites* NBBackgroundWrites::shared() { return s_shared; }

void NBBackgroundWrites::failed(const QString& key, const QString& what, const QString& path,
                                const QString& reason, std::function<bool()> retry, Cause cause) {
    Failure& failure = m_failures[key];
    // A retry that fails again keeps the way to try it once more.
    if (!retry) retry = std::move(failure.retry);
    failure = {what, path, reason, std::move(retry), cause};
    Diagnostics::error("Warning: " + what.toStdString() + " could not be written to " +
                       path.toStdString() + ": " + reason.toStdString());
    if (!m_told) {
        m_told = true;
        // After the other failures of the same moment, so that one alert tells of them all.
        m_tellTimer->start(0);
    } else if (m_alert) {
        m_alert->setInformativeText(advice() + u'\n' + failureLines().join(u'\n'));
    }
    scheduleRetry();
}

bool NBBackgroundWrites::run(const QString& key, const QString& what, const QString& path,
                             std::function<std::optional<QString>()> write) {
    const std::optional<QString> failure = write();
    NBBackgroundWrites* writes = shared();
    if (!failure) {
        if (writes) writes->succeeded(key);
        return true;
    }
    if (writes) writes->failed(key, what, path, *failure, [write] { return !write(); });
    return false;
}

void NBBackgroundWrites::succeeded(const QString& key) {
    if (m_failures.erase(key) == 0 || !m_failures.empty()) return;
    // Every write is done: a new failure is told again, and none is waiting to be told.
    m_told = false;
    m_tellTimer->stop();
    m_retries = 0;
    m_retryTimer->stop();
}

QStringList NBBackgroundWrites::failureLines() const {
    // The writes of one folder that failed for one reason are told together.
    struct Group {
        QString folder, reason;
        QStringList what;
    };
    std::vector<Group> groups;
    for (const auto& [key, failure] : m_failures) {
        const QString folder = QFileInfo(failure.path).absolutePath();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& each) {
            return each.folder == folder && each.reason == failure.reason;
        });
        if (group == groups.end())
            group = groups.insert(groups.end(), {folder, failure.reason, {}});
        group->what << failure.what;
    }
    QStringList lines;
    for (const Group& group : groups)
        lines << tr("• %1 (in “%2”): %3")
                     .arg(group.what.join(QStringLiteral(", ")), group.folder, group.reason);
    return lines;
}

QString NBBackgroundWrites::advice() const {
    bool storage = false, contents = false;
    for (const auto& [key, failure] : m_failures)
        (failure.cause == Cause::Contents ? contents : storage) = true;
    QString text = tr("Numbera keeps the changes in memory and tries again every little while.");
    if (storage) text += u' ' + tr("Free some space on the disk, or make the folder writable.");
    if (contents)
        text += u' ' + tr("A document too large to be kept in a file is kept once it is "
                          "smaller: remove some of its lines, or move some into another "
                          "document.");
    return text;
}

void NBBackgroundWrites::tell() {
    // Quitting asks about them all in its own question.
    if (m_failures.empty() || m_quitting || m_alert) return;
    // An alert that opens while the user types takes the keys meant for the text: it waits
    // until the typing pauses.
    if (m_lastKeyPress >= 0) {
        const qint64 quiet = m_sinceKey.elapsed() - m_lastKeyPress;
        if (quiet < kTypingPauseMilliseconds) {
            m_tellTimer->start(static_cast<int>(kTypingPauseMilliseconds - quiet));
            return;
        }
    }
    const QString intro = advice();
    // On the window in front; at launch, on the first document window once it shows.
    QWidget* parent = QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!parent && window->isVisible() && qobject_cast<QMainWindow*>(window)) parent = window;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QString(),
                        tr("Numbera could not save some of its files"), QMessageBox::Ok, parent);
    alert->setInformativeText(intro + u'\n' + failureLines().join(u'\n'));
    alert->setObjectName(QStringLiteral("backgroundWritesAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    Diagnostics::error("Alert: " + alert->text().toStdString() + "\n" +
                       alert->informativeText().toStdString());
    m_alert = alert;
    NBOpenInFront(alert);
}

void NBBackgroundWrites::scheduleRetry() {
    if (m_failures.empty() || m_quitting || m_retryTimer->isActive()) return;
    constexpr size_t kLast = std::size(kRetryMilliseconds) - 1;
    m_retryTimer->start(kRetryMilliseconds[std::min(m_retries, kLast)]);
}

bool NBBackgroundWrites::retryNow() {
    std::vector<QString> keys;
    for (const auto& [key, failure] : m_failures)
        if (failure.retry) keys.push_back(key);
    for (const QString& key : keys) {
        const auto found = m_failures.find(key);
        if (found == m_failures.end() || !found->second.retry) continue;
        // The retry may report its own failure (replacing this one) or success.
        const std::function<bool()> retry = found->second.retry;
        if (retry()) succeeded(key);
    }
    return m_failures.empty();
}

bool NBBackgroundWrites::finishBeforeQuitting(bool mayAsk) {
    m_quitting = true;
    // Nothing is left half-written on the writing thread when the program ends.
    waitForWritingThread();
    m_retryTimer->stop();
    delete m_alert.data();
    for (int attempt = 0; attempt < kQuittingTries && !m_failures.empty(); ++attempt) {
        if (attempt) QThread::msleep(kQuittingPauseMilliseconds);
        retryNow();
    }
    while (!m_failures.empty() && mayAsk) {
        QMessageBox question(QMessageBox::Warning, QString(),
                             tr("Numbera could not save some of its files before quitting"),
                             QMessageBox::NoButton, QApplication::activeWindow());
        question.setObjectName(QStringLiteral("quitWritesQuestion"));
        bool contents = false;
        for (const auto& [key, failure] : m_failures)
            contents = contents || failure.cause == Cause::Contents;
        question.setInformativeText(
            (contents ? tr("Make the document smaller and try again. If you quit now, these "
                           "changes are lost.")
                      : tr("Free some space on the disk, or make the folder writable, and try "
                           "again. If you quit now, these changes are lost.")) +
            u'\n' + failureLines().join(u'\n'));
        QPushButton* again = question.addButton(tr("&Try Again"), QMessageBox::AcceptRole);
        QPushButton* quit = question.addButton(tr("&Quit Anyway"), QMessageBox::DestructiveRole);
        question.setDefaultButton(again);
        question.setEscapeButton(quit);
        Diagnostics::error("Alert: " + question.text().toStdString() + "\n" +
                           question.informativeText().toStdString());
        question.exec();
        if (question.clickedButton() != again) break;
        retryNow();
    }
    for (const QString& line : failureLines())
        Diagnostics::error("Warning: not written at quit: " + line.toStdString());
    return m_failures.empty();
}
