// The pop-up window: shown and hidden with and without its fade, attached to its mother
// window only by an animated show, and the dark style's shape.
#include <QMainWindow>
#include <QTest>

#include "AppTestFixture.h"
#include "NBPopupWindow.h"

namespace {

class PopupWindow : public AppTest {};

// Without the fade the pop-up is fully opaque at once and is never attached to its mother window;
// it is neither a Qt::Popup nor a window that accepts focus.
TEST_F(PopupWindow, WithoutAnimationItShowsAtOnceAndClosesAtOnce) {
    QMainWindow mother;
    mother.setGeometry(100, 100, 400, 300);
    mother.show();
    NBPopupWindow popup;
    popup.setMotherWindow(&mother);
    popup.setGeometry(520, 150, 160, 120);
    EXPECT_NE(popup.windowType(), Qt::Popup);
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    popup.showWithAnimation(false);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.isPopupVisible());
    EXPECT_DOUBLE_EQ(popup.windowOpacity(), 1.0);
    EXPECT_FALSE(popup.isAttachedToMother());
    popup.hideWindowWithAnimation(false);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(popup.isPopupVisible());
}

// The animated show attaches the pop-up and fades it in; once opaque, moving the mother by (40,
// 25) moves the pop-up by the same amount, so their offset holds.
TEST_F(PopupWindow, AnAnimatedShowFollowsTheMotherWindowAndAFadeOutCloses) {
    QMainWindow mother;
    mother.setGeometry(100, 100, 400, 300);
    mother.show();
    NBPopupWindow popup;
    popup.setMotherWindow(&mother);
    popup.setGeometry(520, 150, 160, 120);
    popup.showWithAnimation(true);
    EXPECT_TRUE(popup.isAttachedToMother());
    ASSERT_TRUE(pumpEventsUntil([&] { return popup.windowOpacity() >= 0.99; }, 2000));
    const QPoint offset = popup.pos() - mother.pos();
    mother.move(mother.pos() + QPoint(40, 25));
    pumpEventsFor(30);
    EXPECT_EQ(popup.pos() - mother.pos(), offset);
    popup.setClickToClose(true);
    QTest::mouseClick(&popup, Qt::LeftButton);
    // The click clears the pop-up state at once, while the window stays visible until its fade-out
    // ends and only then is detached.
    EXPECT_FALSE(popup.isPopupVisible());
    EXPECT_TRUE(pumpEventsUntil([&] { return !popup.isVisible(); }, 2000));
    EXPECT_FALSE(popup.isAttachedToMother());
}

// Setting style 1 twice narrows the pointer by 2 only once. If pointerHeight were 12, it would
// drop to 10, the 200 by 100 frame would give content (11, 1, 188, 98), and 100 by 50 of content
// would need a 112 by 52 frame.
TEST_F(PopupWindow, TheDarkStyleNarrowsThePointerOnce) {
    NBPopupWindow popup;
    popup.resize(200, 100);
    NBPopupShapeView* shape = popup.shapeView();
    const double height = shape->pointerHeight;
    popup.setStyle(1);
    popup.setStyle(1);
    EXPECT_EQ(shape->pointerWidth, 18);
    EXPECT_EQ(shape->pointerHeight, height - 2);
    EXPECT_EQ(shape->gradient.size(), 8u);
    EXPECT_EQ(shape->contentRectForFrameRect(QRectF(0, 0, 200, 100)),
              QRectF(1 + height - 2, 1, 198 - (height - 2), 98));
    EXPECT_EQ(shape->frameSizeForContentSize(QSizeF(100, 50)), QSizeF(102 + height - 2, 52));
    // Style 0 brings the gradient back to two stops.
    popup.setStyle(0);
    EXPECT_EQ(shape->gradient.size(), 2u);
    popup.showWithAnimation(false);
    EXPECT_EQ(shape->size(), QSize(200, 100));
    EXPECT_TRUE(shape->outline().contains(QPointF(100, 50)));
    // The centre lies inside the outline; a point just inside the left edge near the top does not.
    EXPECT_FALSE(shape->outline().contains(QPointF(0.5, 5)));
    saveScreenshot(&popup, "commands-popup-window");
}

}  // namespace
