// Showing and hiding the statistics bar, the formatting bar and the line numbers. The two
// bars inside the window slide the panes over 0.3 seconds when asked to animate; scrolling
// stays unsynchronised until a slide ends.
#include <QLabel>
#include <QMainWindow>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include "Diagnostics.h"
#include "NBColoredLine.h"
#include "NBDocumentController.h"
#include "NBFormattingBarView.h"
#include "NBKettraView.h"
#include "NBLineFormattingController.h"
#include "NBNumberLineView.h"
#include "NBSplitView.h"
#include "NBTextView.h"
#include "NBTotalsPopupButton.h"
#include "NBViewController.h"
#include "NotificationCenter.h"

// Switches the statistics bar, the formatting bar and the number line on and off. The statistics
// bar changes at once, and the window grows or shrinks by the bar's height. The formatting bar
// either gives the kettra view its new frame at once or slides it there with a property animation.
// The number line slides the number line view and the split view together in one parallel group.
// The running animation is held in m_formattingBarAnimation or m_numberLineAnimation; the
// isAnimating checks read these, and animationDidEnd uses them to tell the two slides apart before
// it restores scroll synchronisation and brings the cursor and panes back into line.
bool NBViewController::isAnimatingFormattingBar() const {
    return m_formattingBarAnimation &&
           m_formattingBarAnimation->state() == QAbstractAnimation::Running;
}

bool NBViewController::isAnimatingNumberLine() const {
    return m_numberLineAnimation && m_numberLineAnimation->state() == QAbstractAnimation::Running;
}

// Nothing here animates, whatever the second argument says. A request for the state already shown
// logs and returns before any resize, so the window does not grow or shrink twice by the bar.
void NBViewController::setStatisticsBarVisible(bool visible, bool) {
    if (visible == m_statisticsBarVisibile) {
        Diagnostics::errorf(
            "Warning: %s [Line %d] Stats Bar already in requested visibility state",
            "-[NBViewController(ViewToggling) setStatisticsBarVisible:withAnimation:]", 35);
        return;
    }
    m_statisticsBarVisibile = visible;
    updateStatsButtonWithReevaluation(true);
    m_statisticsButton->setVisibleWithValue(visible);
    m_statisticsButton->setVisible(visible);
    // Showing leaves the selection detail label as it is; only hiding takes it away along with the
    // bar.
    if (!visible) m_statisticsSelectionDetailLabel->hide();
    m_bottomBarGrooveLine->setVisible(visible);
    // ContentView's minimum size counts the statistics bar, so its new value is made known before
    // the window is resized.
    m_contentView->updateGeometry();
    // The text keeps its size: the window grows or shrinks by the bar.
    resizeWindowBy(visible ? kBottomBarHeight : -kBottomBarHeight);
    if (visible) repositionPopupButton();
}

void NBViewController::setFormattingBarVisible(bool visible, bool animate) {
    // The warning alone does not end the call: unless a slide is running, the frames below are
    // applied again for the same state.
    if (visible == m_formattingBarVisible)
        Diagnostics::errorf(
            "Warning: %s [Line %d] Formatting bar already in requested visibility state",
            "-[NBViewController(ViewToggling) setFormattingBarVisible:withAnimation:]", 88);
    // A slide already running ignores the new request; observers are still notified so they can
    // read the state as it stands.
    if (isAnimatingFormattingBar()) {
        NotificationCenter::defaultCenter().post(NBFormattingBarWasToggled, this);
        return;
    }
    m_formattingBarVisible = visible;
    QWidget* bar = m_formattingBarController->view();
    const int barHeight = static_cast<int>(m_formattingBarController->formattingBarHeight());
    const int bottom = m_statisticsBarVisibile ? kBottomBarHeight : 0;
    // For example, take a content view 600 high, a bar 30 high and the statistics bar hidden.
    // Showing gives a target of (0, 30, width, 570) and hiding gives (0, 0, width, 600). std::max
    // keeps the height at 0 when the window is shorter than the bars.
    const int top = visible ? barHeight : 0;
    const QRect target(0, top, m_contentView->width(),
                       std::max(0, m_contentView->height() - top - bottom));
    // The bar is placed and shown before the panes move; it sits under the kettra view, so the
    // slide uncovers it.
    if (visible) {
        bar->setGeometry(0, 0, m_contentView->width(), barHeight);
        bar->show();
        m_formattingBarController->hideViewsIfNecessary();
    }
    m_contentView->updateGeometry();
    if (animate) {
        auto* animation = new QPropertyAnimation(m_kettraView, "geometry", this);
        animation->setDuration(kAnimationMilliseconds);
        animation->setStartValue(m_kettraView->geometry());
        animation->setEndValue(target);
        // Scroll views are left unsynchronised while the frame changes; animationDidEnd switches
        // them back on.
        m_kettraView->setSyncronisesScrollViews(false);
        connect(animation, &QAbstractAnimation::finished, this,
                [this, animation] { animationDidEnd(animation); });
        m_formattingBarAnimation = animation;
        // DeleteWhenStopped frees the animation once it has stopped.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_kettraView->setGeometry(target);
        // An animated hide keeps the bar visible until animationDidEnd, so the panes slide over
        // it.
        if (!visible) bar->hide();
    }
    // Posted when a slide starts as well as for an immediate change; animationDidEnd posts again
    // at the end of a slide.
    NotificationCenter::defaultCenter().post(NBFormattingBarWasToggled, this);
}

void NBViewController::setLineNumbersVisible(bool visible, bool animate) {
    if (visible == numberLineVisibile()) {
        Diagnostics::errorf(
            "Warning: %s [Line %d] Number line already in requested visibility state",
            "-[NBViewController(ViewToggling) setLineNumbersVisible:withAnimation:]", 146);
        return;
    }
    // Unlike the formatting bar, a request during a running slide is dropped without a
    // notification.
    if (isAnimatingNumberLine()) return;
    m_numberLineController->sizeNumberLineToFit();
    m_numberLineController->setNumberLineVisibile(visible);
    if (animate) {
        NBNumberLineView* numbers = numberLineView();
        // The starting frames are those of the state being left, read before the kettra view is
        // told the new one.
        const QRect numbersFrom = m_kettraView->numberLineFrame(!visible);
        const QRect splitFrom = m_kettraView->splitViewFrame(!visible);
        m_kettraView->setNumberLineShown(visible, false);
        // The number line view is shown for the slide in both directions.
        numbers->show();
        auto* group = new QParallelAnimationGroup(this);
        // Each animation is a child of the group, so the group frees them when it is deleted on
        // stopping.
        const auto slide = [group](QWidget* widget, QRect from, QRect to) {
            auto* animation = new QPropertyAnimation(widget, "geometry", group);
            animation->setDuration(kAnimationMilliseconds);
            animation->setStartValue(from);
            animation->setEndValue(to);
            group->addAnimation(animation);
        };
        slide(numbers, numbersFrom, m_kettraView->numberLineFrame(visible));
        QWidget* split = m_kettraView->splitView();
        slide(split, splitFrom, m_kettraView->splitViewFrame(visible));
        m_kettraView->setSyncronisesScrollViews(false);
        connect(group, &QAbstractAnimation::finished, this,
                [this, group] { animationDidEnd(group); });
        m_numberLineAnimation = group;
        group->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_kettraView->setNumberLineShown(visible, true);
    }
    m_contentView->updateGeometry();
    NotificationCenter::defaultCenter().post(NBNumberLineWasToggled, this);
}

void NBViewController::animationDidEnd(QAbstractAnimation* animation) {
    if (animation == m_numberLineAnimation) {
        // The slide changed the panes' widths, so they are laid out again and the cells relaid to
        // match.
        m_kettraView->layoutPanes();
        relayoutCellsIfNecessary();
    } else if (animation == m_formattingBarAnimation) {
        if (!m_formattingBarVisible) m_formattingBarController->view()->hide();
        // layoutContent leaves the kettra view alone while the slide runs; the animation has
        // stopped by now, so its frame is set here.
        layoutContent();
        NotificationCenter::defaultCenter().post(NBFormattingBarWasToggled, this);
    }
    // Both kinds of slide end here: synchronisation comes back, the cursor is scrolled into view
    // and the other panes follow the text view.
    m_kettraView->setSyncronisesScrollViews(true);
    m_kettraView->textView()->ensureCursorVisible();
    m_kettraView->syncroniseToView(m_kettraView->textView());
}
