// The small window with a title line and an indeterminate progress bar that shows while a
// long task runs without a progress display of its own (printing prepares its page under
// "Preparing Document..."). One per process, made on first use.
//
// It is a titled window only: nothing minimises or maximises it. Window managers differ in what
// they draw for a title bar without buttons (some always add a close button, others minimise
// and maximise too), so the window draws its own title bar, which moves it as a manager's
// would. A task that can stop early gives it a Cancel button: the button, Escape and a request
// to close the window from outside all cancel it; the window of a task that cannot stop
// refuses to close.
#ifndef NUMBERA_APP_NB_PROCESS_WINDOW_H
#define NUMBERA_APP_NB_PROCESS_WINDOW_H

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

class NBProcessWindow : public QWidget {
    Q_OBJECT

  public:
    // The one window; it lives until the application object goes.
    static NBProcessWindow& sharedInstance();

    const QString& processTitle() const { return m_processTitle; }
    // Read when the window is next shown.
    void setProcessTitle(QString title) { m_processTitle = std::move(title); }
    void showWindow();
    // Shows the window and lets the event loop run until it has been painted (a second at
    // most), so that it never stands blank while the work it announces holds the GUI thread.
    // Input waits meanwhile.
    void showWindowAndLetItPaint();
    void closeWindow();
    // Called when the user cancels (Cancel, Escape, closing the window); while none is set the
    // window has no Cancel button and cannot be closed from outside. Read when it is next
    // shown; closing the window forgets it.
    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }
    // Whether the window has been painted since it was last shown.
    bool hasBeenPainted() const { return m_painted; }
    bool isVisible() const { return QWidget::isVisible(); }

    QLabel* textField() const { return m_textField; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The height of the title bar above the window's content of 268 by 67 points.
    static constexpr int kTitleBarHeight = 22;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    NBProcessWindow();
    void cancel();

    QString m_processTitle;
    QProgressBar* m_progressIndicator;
    QLabel* m_textField;
    QPushButton* m_cancelButton;
    std::function<void()> m_cancelHandler;
    // The window that was active when this one showed.
    QPointer<QWidget> m_returnTo;
    bool m_painted = false;
};

// Runs work on a thread of its own without waiting for it; `done` runs on the GUI thread once
// the work has ended, unless `context` has gone by then. The work owns what it uses and touches
// no widget and no document.
void NBRunInBackground(std::function<void()> work, QObject* context, std::function<void()> done);

// Whether a task's work has been asked to stop; the work looks now and then and ends early.
using NBCancellation = std::atomic<bool>;

// Runs work that grows with the document on a thread of its own, and waits for it with the
// event loop running: windows paint, and input waits meanwhile. When it takes longer than half
// a second the processing window shows with the title and a Cancel button, modal to the whole
// application, and the user may cancel it (Cancel, Escape, closing it). Answers the work's
// result, or none once it was cancelled: the waiting ends at once, and the work, told to stop,
// ends on its own thread later and its result is dropped. So the work owns everything it uses
// (captured by value) and touches no widget and no document.
template <typename Result>
std::optional<Result> NBRunBehindProcessWindow(const QString& title,
                                               std::function<Result(const NBCancellation&)> work);

// The untyped core of NBRunBehindProcessWindow: false when cancelled.
bool NBRunBehindProcessWindow(const QString& title,
                              std::function<void(const NBCancellation&)> work);

// How NBWriteFileBehindProcessWindow ended.
enum class NBFileWrite { Written, Failed, Cancelled };

// A file's bytes made by `bytes` and written to the path on a thread of their own, behind the
// processing window as NBRunBehindProcessWindow's work: the file of a long document is tens of
// megabytes, and encoding and writing them took as long as the window would stand still. The
// file is written whole or not at all (NBWriteFile), and not once the user cancelled before
// the writing began: a cancelled export leaves the file that was there. `bytes` answers none
// when it could not make them; `reason` is then left empty, for the caller to tell why, and
// holds the write's failure for a person otherwise.
NBFileWrite NBWriteFileBehindProcessWindow(
    const QString& title, const QString& path,
    std::function<std::optional<QByteArray>(const NBCancellation&)> bytes, QString* reason);

// Work that reads the document, which only the GUI thread may, made in parts on the GUI thread:
// `part` makes the next few milliseconds' worth and answers true once all is made. Between
// parts the event loop runs as NBRunBehindProcessWindow's does, with the processing window and
// its Cancel past half a second. False when cancelled: no more parts are made. With
// `moreToCome` the window, once shown, stays for the work that follows (which closes it), so
// that a task in two stages is one window to the user and Escape never falls between them.
bool NBMakeInPartsBehindProcessWindow(const QString& title, std::function<bool()> part,
                                      bool moreToCome = false);

// The same without waiting and without the processing window, for work whose window shows that
// it is being made: each part runs from the event loop once what came in before it has been
// handled, so the window answers meanwhile. `done` runs once `part` has answered true. The
// making stops when `context` goes; a part that finds itself unwanted answers true and its
// `done` is told so by the caller's own means.
void NBMakeInPartsLater(QObject* context, std::function<bool()> part, std::function<void()> done);

template <typename Result>
std::optional<Result> NBRunBehindProcessWindow(const QString& title,
                                               std::function<Result(const NBCancellation&)> work) {
    // The result lives as long as the work, which may outlast a cancelled wait.
    auto result = std::make_shared<std::optional<Result>>();
    const bool finished = NBRunBehindProcessWindow(
        title, [result, work = std::move(work)](const NBCancellation& cancelled) {
            *result = work(cancelled);
        });
    if (!finished) return std::nullopt;
    return std::move(*result);
}

#endif
