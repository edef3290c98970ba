// Writes the user did not ask for: the drafts of unsaved documents, the data files, the window
// state, the settings. One that fails is tried again a little later, and again, until it
// succeeds; the user hears of the failures once, in one alert naming each file and the reason,
// with advice that fits the cause (a full or read-only disk, or a document too large for its
// file), and hears again only after every write had succeeded and a new one failed. The alert
// waits until the user's typing pauses: it would take the keys meant for the text. Quitting
// tries each failing write once more and, when some still fail and the user is there to
// answer, asks whether to try again or to quit without them.
#ifndef NUMBERA_APP_NB_BACKGROUND_WRITES_H
#define NUMBERA_APP_NB_BACKGROUND_WRITES_H

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class QTimer;

class NBBackgroundWrites : public QObject {
    Q_OBJECT

  public:
    // The pauses before the tries that follow a failure; the last one repeats.
    static constexpr int kRetryMilliseconds[] = {2000, 5000, 15000, 30000, 60000};
    // How long no key must have been pressed before the alert shows.
    static constexpr int kTypingPauseMilliseconds = 2000;

    // Why a write failed, for the advice the alert gives.
    enum class Cause {
        Storage,   // the disk or the folder: space, permissions, a missing folder
        Contents,  // what was to be written: a document larger than its file may hold
    };

    explicit NBBackgroundWrites(QObject* parent = nullptr);
    ~NBBackgroundWrites() override;

    // The application's own, while it lives; null where none was made (tests of parts alone).
    static NBBackgroundWrites* shared();

    // A write failed. `key` tells one write from another (a later failure of the same write
    // replaces it), `what` names it for a person ("the draft of “Budget.numbera”", "the
    // settings"), the path and the reason say where and why. `retry` writes it again and
    // answers whether that succeeded; without one the write waits for its own next try.
    void failed(const QString& key, const QString& what, const QString& path, const QString& reason,
                std::function<bool()> retry = {}, Cause cause = Cause::Storage);
    // Writes now through `write`, which answers the reason of a failure (none on success); a
    // failure is handed to the application's background writes (when there are some) with
    // `write` as its retry, a success clears an earlier failure. Answers whether it wrote.
    static bool run(const QString& key, const QString& what, const QString& path,
                    std::function<std::optional<QString>()> write);
    // Writes on the writing thread, one write after another in the order handed over, so that
    // a long file never holds up typing: `write` runs there and answers the reason of a failure
    // (none on success); `done` then runs on this thread with that answer, unless `context` is
    // gone by then.
    static void runOnWritingThread(QObject* context, std::function<std::optional<QString>()> write,
                                   std::function<void(const std::optional<QString>&)> done);
    // Blocks until every write handed to the writing thread has finished (their `done` runs
    // later, on this thread): before a write that must not be overtaken by an older one.
    static void waitForWritingThread();
    // The write succeeded (or is no longer wanted): it is not failing any more.
    void succeeded(const QString& key);
    bool isFailing(const QString& key) const { return m_failures.count(key) > 0; }
    bool anyFailing() const { return !m_failures.empty(); }

    // Tries every failing write that can be tried again, now; true when none fails any more.
    bool retryNow();
    // Quitting: tries the failing writes again a few times, then, when some still fail and
    // `mayAsk`, asks (modal) whether to try again or to quit without them. The failures left
    // are logged. Answers whether every write succeeded.
    bool finishBeforeQuitting(bool mayAsk);

    // The alert that tells of the failures, while it shows.
    QMessageBox* alert() const { return m_alert; }
    // One line per failing write: "<what> (“<path>”): <reason>".
    QStringList failureLines() const;
    // What the alert advises for the failures there are, one sentence per cause.
    QString advice() const;

  private:
    struct Failure {
        QString what;
        QString path;
        QString reason;
        std::function<bool()> retry;
        Cause cause = Cause::Storage;
    };
    void tell();
    void scheduleRetry();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::map<QString, Failure> m_failures;
    // Told of the failures since the last time every write succeeded.
    bool m_told = false;
    QTimer* m_retryTimer = nullptr;
    size_t m_retries = 0;
    bool m_quitting = false;
    QPointer<QMessageBox> m_alert;
    // When the user last pressed a key, on the clock of m_sinceKey.
    qint64 m_lastKeyPress = -1;
    QElapsedTimer m_sinceKey;
    QTimer* m_tellTimer = nullptr;
};

#endif
