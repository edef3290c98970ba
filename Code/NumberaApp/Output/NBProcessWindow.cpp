#include "NBProcessWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NBAppResources.h"
#include "NBFileWriting.h"
#include "NSLocalizedString.h"

NBProcessWindow& NBProcessWindow::sharedInstance() {
    // The application object deletes the window with the other top-level widgets; the next
    // application (tests make several) gets a new one.
    static QPointer<NBProcessWindow> instance;
    if (!instance) instance = new NBProcessWindow;
    return *instance;
}

NBProcessWindow::NBProcessWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_progressIndicator(new QProgressBar(this)),
      m_textField(new QLabel(this)),
      m_cancelButton(new QPushButton(this)) {
    setObjectName(QStringLiteral("processWindow"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    // The content keeps its distances from the bottom edge, below the title bar.
    constexpr int kWidth = 268, kHeight = 67;
    setFixedSize(kWidth, kTitleBarHeight + kHeight);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setGeometry(21, kTitleBarHeight + kHeight - 19 - 12, 227, 12);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(100);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setGeometry(21, kTitleBarHeight + kHeight - 39 - 17, 238, 17);
    QFont font = m_textField->font();
    font.setPointSize(11);
    font.setBold(true);
    m_textField->setFont(font);
    m_textField->setTextInteractionFlags(Qt::NoTextInteraction);
    // Beside the bar, which makes room for it while it shows.
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(NBAppResources::toQString(NSLocalizedString(u"Cancel")));
    m_cancelButton->setGeometry(kWidth - 21 - 76, kTitleBarHeight + kHeight - 19 - 6 - 12, 76, 24);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &NBProcessWindow::cancel);
    // Nothing else in the process takes input while it shows.
    setWindowModality(Qt::ApplicationModal);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void NBProcessWindow::showWindow() {
    // The window the user worked in gets the keys back when this one goes; window managers
    // leave no window active when a modal one hides.
    if (!isVisible()) m_returnTo = QApplication::activeWindow();
    m_textField->setText(m_processTitle);
    // A range of nothing makes the bar indeterminate: it animates while shown.
    m_progressIndicator->setRange(0, 0);
    const bool cancellable = static_cast<bool>(m_cancelHandler);
    m_cancelButton->setVisible(cancellable);
    m_progressIndicator->resize(cancellable ? m_cancelButton->x() - 8 - 21 : 227, 12);
    show();
    // Escape reaches it at once.
    raise();
    activateWindow();
}

void NBProcessWindow::cancel() {
    if (!m_cancelHandler) return;
    const std::function<void()> handler = std::move(m_cancelHandler);
    m_cancelHandler = nullptr;
    handler();
}

void NBProcessWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_cancelHandler) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NBProcessWindow::showWindowAndLetItPaint() {
    m_painted = false;
    showWindow();
    QElapsedTimer waited;
    waited.start();
    while (!m_painted && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

void NBProcessWindow::paintEvent(QPaintEvent* event) {
    m_painted = true;
    QWidget::paintEvent(event);
    QPainter painter(this);
    const QPalette& colors = palette();
    const QRect bar(0, 0, width(), kTitleBarHeight);
    painter.fillRect(bar, colors.color(QPalette::Window).darker(112));
    painter.setPen(colors.color(QPalette::Mid));
    painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(colors.color(QPalette::WindowText));
    const QString title =
        painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, bar.width() - 16);
    painter.drawText(bar, Qt::AlignCenter, title);
}

void NBProcessWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kTitleBarHeight &&
        windowHandle() && windowHandle()->startSystemMove())
        return;
    QWidget::mousePressEvent(event);
}

void NBProcessWindow::closeEvent(QCloseEvent* event) {
    // Only the work it stands for closes it (closeWindow); a request from outside cancels the
    // work when it can stop, and is refused otherwise.
    if (event->spontaneous()) {
        event->ignore();
        cancel();
        return;
    }
    QWidget::closeEvent(event);
}

void NBProcessWindow::closeWindow() {
    m_painted = false;
    m_cancelHandler = nullptr;
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(100);
    const bool wasVisible = isVisible();
    hide();
    // A panel that was closing when this window showed has gone: its document window then.
    QWidget* back = m_returnTo;
    while (back && !back->isVisible() && back->parentWidget())
        back = back->parentWidget()->window();
    if (wasVisible && back && back->isVisible()) {
        back->raise();
        back->activateWindow();
    }
    m_returnTo = nullptr;
}

namespace {

// Work that was cancelled, or whose result nobody waits for any more, ends on its own thread
// later. A thread may not be destroyed while it runs: the application object waits for them
// as it goes, a few seconds at most. Work still running then (a long page being laid out) has
// nothing left to give: everything the program keeps was written as it terminated, so the
// process ends there rather than keep the user waiting.
class LeftRunning : public QObject {
  public:
    static void keep(QThread* thread) {
        static QPointer<LeftRunning> kept;
        if (!kept) kept = new LeftRunning(qApp);
        kept->m_threads.emplace_back(thread);
    }
    ~LeftRunning() override {
        const QDeadlineTimer patience(3000);
        for (const QPointer<QThread>& thread : m_threads)
            if (thread && !thread->wait(patience)) {
                std::fflush(nullptr);
                std::_Exit(0);
            }
    }

  private:
    explicit LeftRunning(QObject* parent) : QObject(parent) {}
    std::vector<QPointer<QThread>> m_threads;
};

}  // namespace

void NBRunInBackground(std::function<void()> work, QObject* context, std::function<void()> done) {
    QThread* thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, std::move(done), Qt::QueuedConnection);
    LeftRunning::keep(thread);
    thread->start();
}

namespace {

// Lets the event loop run until `advance` answers that the work is done or the user cancels the
// processing window, shown once half a second has gone by: input waits until then, and from
// then on the window alone takes it. `advance` runs between rounds of events; with
// `waitForEvents` each round waits for an event (the work's end sends one). False when
// cancelled; `cancel` is then called. With `leaveShown` a window that shows stays when the
// work is done, for the work that follows it.
bool waitBehindProcessWindow(const QString& title, const std::function<bool()>& advance,
                             bool waitForEvents, const std::function<void()>& cancel,
                             bool leaveShown = false) {
    bool cancelled = false;
    QObject waker;
    NBProcessWindow& window = NBProcessWindow::sharedInstance();
    const bool wasShown = window.isVisible();
    QTimer showing;
    showing.setSingleShot(true);
    QObject::connect(&showing, &QTimer::timeout, &waker, [&] {
        window.setProcessTitle(title);
        window.setCancelHandler([&cancelled, cancel] {
            cancelled = true;
            cancel();
        });
        window.showWindow();
    });
    showing.start(wasShown ? 0 : 500);
    while (!cancelled && !advance()) {
        QEventLoop::ProcessEventsFlags flags =
            window.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        if (waitForEvents) flags |= QEventLoop::WaitForMoreEvents;
        QCoreApplication::processEvents(flags);
    }
    showing.stop();
    if (leaveShown && !cancelled && window.isVisible())
        window.setCancelHandler(nullptr);
    else
        window.closeWindow();
    return !cancelled;
}

}  // namespace

bool NBRunBehindProcessWindow(const QString& title,
                              std::function<void(const NBCancellation&)> work) {
    struct Task {
        std::function<void(const NBCancellation&)> work;
        NBCancellation cancelled{false};
        std::atomic<bool> done{false};
    };
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    QThread* thread = QThread::create([task] {
        task->work(task->cancelled);
        task->done = true;
    });
    // The thread goes once it has ended, whoever still waits for it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    LeftRunning::keep(thread);
    QObject waker;
    // The end of the work wakes the waiting below.
    QObject::connect(
        thread, &QThread::finished, &waker, [] {}, Qt::QueuedConnection);
    thread->start();
    return waitBehindProcessWindow(
        title, [&task] { return task->done.load(); }, true, [task] { task->cancelled = true; });
}

NBFileWrite NBWriteFileBehindProcessWindow(
    const QString& title, const QString& path,
    std::function<std::optional<QByteArray>(const NBCancellation&)> bytes, QString* reason) {
    // Nothing made, or the reason of a failed write (empty when it was written).
    using Outcome = std::optional<QString>;
    const std::optional<Outcome> outcome = NBRunBehindProcessWindow<Outcome>(
        title, [path, bytes = std::move(bytes)](const NBCancellation& cancelled) -> Outcome {
            const std::optional<QByteArray> made = bytes(cancelled);
            // Nobody waits for it any more: the file stays as it was.
            if (cancelled) return QString();
            if (!made) return std::nullopt;
            QString why;
            if (NBWriteFile(path, *made, &why)) return QString();
            return NBWriteFailureText(path, why);
        });
    if (!outcome) return NBFileWrite::Cancelled;
    if (!*outcome) return NBFileWrite::Failed;
    if (!(*outcome)->isEmpty()) {
        if (reason) *reason = **outcome;
        return NBFileWrite::Failed;
    }
    return NBFileWrite::Written;
}

bool NBMakeInPartsBehindProcessWindow(const QString& title, std::function<bool()> part,
                                      bool moreToCome) {
    return waitBehindProcessWindow(
        title, part, false, [] {}, moreToCome);
}

void NBMakeInPartsLater(QObject* context, std::function<bool()> part, std::function<void()> done) {
    // Each part from the event loop, after what came in meanwhile; the timer goes with the
    // context, and so does the making.
    auto* timer = new QTimer(context);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, part = std::move(part), done = std::move(done)] {
                         if (!part()) return;
                         timer->stop();
                         timer->deleteLater();
                         done();
                     });
    timer->start();
}
