// A vertical scroller of no width that draws nothing: the text and the line numbers keep
// scrolling by wheel and by program while only the answer column shows a scroller.
#ifndef NUMBERA_APP_NB_INVISIBLE_SCROLLER_H
#define NUMBERA_APP_NB_INVISIBLE_SCROLLER_H

#include <QScrollBar>

class NBInvisibleScroller : public QScrollBar {
    Q_OBJECT

  public:
    explicit NBInvisibleScroller(QWidget* parent = nullptr);

    static constexpr int scrollerWidth() { return 0; }
    QSize sizeHint() const override { return QSize(0, 0); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

  signals:
    // The page or single step changed (the view it scrolls changed height). The view sets its
    // range before its page step: a scroller that shows the same scrolling takes the steps
    // from here, not with the range.
    void stepsChanged();

  protected:
    void paintEvent(QPaintEvent*) override {}
    void sliderChange(SliderChange change) override {
        QScrollBar::sliderChange(change);
        if (change == QAbstractSlider::SliderStepsChange) emit stepsChanged();
    }
};

#endif
