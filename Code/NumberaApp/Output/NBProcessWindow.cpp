#include "NBProcessWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QWindow>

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
      m_textField(new QLabel(this)) {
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
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void NBProcessWindow::showWindow() {
    m_textField->setText(m_processTitle);
    // A range of nothing makes the bar indeterminate: it animates while shown.
    m_progressIndicator->setRange(0, 0);
    show();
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
    // Only the work it stands for closes it (closeWindow); a request from outside is refused.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void NBProcessWindow::closeWindow() {
    m_painted = false;
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(100);
    hide();
}

void NBRunKeepingInterfaceResponsive(const std::function<void()>& work) {
    QEventLoop loop;
    QThread* thread = QThread::create(work);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
}
