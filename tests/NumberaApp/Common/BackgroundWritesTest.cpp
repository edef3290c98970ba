// The alert about writes the user did not ask for: it advises what fits each cause of the
// failures it tells of, and it waits while keys come in, so that it never takes the keys of
// someone typing.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include "AppTestFixture.h"
#include "NBBackgroundWrites.h"

namespace {

class BackgroundWrites : public AppTest {
  protected:
    // The alert these tests wait for is no dialog opened by mistake.
    void SetUp() override {
        AppTest::SetUp();
        expectModalDialog(true);
    }
};

struct AdviceCase {
    const char* name;
    std::vector<NBBackgroundWrites::Cause> causes;
    bool disk, contents;
};

TEST_F(BackgroundWrites, TheAlertAdvisesWhatFitsEachCause) {
    using Cause = NBBackgroundWrites::Cause;
    const AdviceCase cases[] = {
        {"a folder without room", {Cause::Storage}, true, false},
        {"a document too large for its file", {Cause::Contents}, false, true},
        {"both", {Cause::Contents, Cause::Storage}, true, true},
    };
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        NBBackgroundWrites writes;
        for (size_t i = 0; i < c.causes.size(); ++i)
            writes.failed(QStringLiteral("write %1").arg(i), QStringLiteral("the draft"),
                          root() + "/Drafts/draft.numbera", QStringLiteral("a reason"), {},
                          c.causes[i]);
        ASSERT_TRUE(pumpEventsUntil([&] { return writes.alert() != nullptr; }, 5000));
        const QString advice = writes.alert()->informativeText();
        EXPECT_EQ(advice.contains("Free some space on the disk"), c.disk) << advice.toStdString();
        EXPECT_EQ(advice.contains("remove some of its lines"), c.contents) << advice.toStdString();
        delete writes.alert();
    }
}

TEST_F(BackgroundWrites, TheAlertWaitsUntilTheTypingPauses) {
    QLineEdit text;
    text.show();
    NBBackgroundWrites writes;
    const auto typeAKey = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(&text, &press);
    };
    typeAKey();
    writes.failed(QStringLiteral("draft"), QStringLiteral("the draft"),
                  root() + "/Drafts/draft.numbera", QStringLiteral("permission denied"));
    // Keys keep coming, each well within the pause: no alert.
    for (int key = 0; key < 8; ++key) {
        pumpEventsFor(NBBackgroundWrites::kTypingPauseMilliseconds / 4);
        EXPECT_EQ(writes.alert(), nullptr) << "the alert came while the keys came";
        typeAKey();
    }
    // The typing pauses: the alert comes.
    EXPECT_TRUE(pumpEventsUntil([&] { return writes.alert() != nullptr; },
                                NBBackgroundWrites::kTypingPauseMilliseconds * 3));
    delete writes.alert();
}

}  // namespace
