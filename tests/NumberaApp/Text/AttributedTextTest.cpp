// A text cut to a width, as the answer palette draws a long answer: what is kept fits with the
// ellipsis, one character more would not, and no surrogate pair is split, for texts of every
// length up to thousands of characters.
#include <gtest/gtest.h>

#include <QFont>
#include <random>

#include "NBAttributedText.h"
#include "TestRandom.h"

namespace {

TEST(AttributedText, ACutTextIsTheLongestHeadThatFitsWithItsEllipsis) {
    const uint32_t seed = test_random::seed(6405);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QString pieces[] = {QStringLiteral("1234567890"), QStringLiteral(" + "),
                              QStringLiteral("km"),         QString::fromUtf8("\xF0\x9D\x9B\x91"),
                              QStringLiteral("WWW"),        QString::fromUtf8("\xC3\xA9")};
    for (int round = 0; round < test_random::rounds(40); ++round) {
        QString text;
        const int count = std::uniform_int_distribution<int>(1, 900)(random);
        for (int i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<int>(0, 5)(random)];
        const NBAttributedText whole(text, font, Qt::black);
        const double room = std::uniform_real_distribution<double>(20, 600)(random);
        const NBAttributedText cut = whole.elided(room);
        SCOPED_TRACE(text.left(60).toStdString() + "… in " + std::to_string(room));
        if (whole.width() <= room) {
            EXPECT_EQ(cut.plainText(), text);
            continue;
        }
        const QString kept = cut.plainText();
        ASSERT_TRUE(kept.endsWith(QString::fromUtf8("\xE2\x80\xA6")));
        const QString head = kept.chopped(1);
        ASSERT_TRUE(text.startsWith(head));
        EXPECT_FALSE(!head.isEmpty() && head.back().isHighSurrogate()) << "half a pair kept";
        EXPECT_LE(cut.width(), room + 0.5);
        // The next whole character would not fit.
        const qsizetype next = head.size() + (text.at(head.size()).isHighSurrogate() ? 2 : 1);
        EXPECT_GT(
            NBAttributedText(text.left(next) + QString::fromUtf8("\xE2\x80\xA6"), font, Qt::black)
                .width(),
            room - 0.5);
    }
}

}  // namespace
