// The table of recent short texts.

#include "edi/recent_texts.h"

#include <gtest/gtest.h>

namespace {

// Every length, short and long: the text of the characters, and for the
// short ones the same text (shared) when the same characters come again.
TEST(RecentTextsTest, GivesTheTextOfTheCharactersSharedWhenTheyComeAgain)
{
    for (qsizetype size = 0; size <= kLongestRecentText + 5; ++size) {
        SCOPED_TRACE(size);
        QString chars;
        for (qsizetype k = 0; k < size; ++k)
            chars += QChar(u'a' + char16_t(k % 26));
        const QString first = RecentText(chars.constData(), size);
        EXPECT_EQ(first, chars);
        const QString again = RecentText(chars.constData(), size);
        EXPECT_EQ(again, chars);
        if (size > 0 && size <= kLongestRecentText) {
            EXPECT_EQ(again.constData(), first.constData()) << "shared";
        }
    }
}

// Texts alike but for one character, anywhere: never taken for each other.
TEST(RecentTextsTest, TextsThatDifferInOneCharacterStayApart)
{
    const QString base = QStringLiteral("0123456789ABCDEFGHIJ");
    for (qsizetype at = 0; at < base.size(); ++at) {
        SCOPED_TRACE(at);
        QString other = base;
        other[at] = QLatin1Char('#');
        EXPECT_EQ(RecentText(base.constData(), base.size()), base);
        EXPECT_EQ(RecentText(other.constData(), other.size()), other);
        EXPECT_EQ(RecentText(base.constData(), base.size()), base);
    }
    // A kept text changed by its holder is its own: the table's stays.
    QString held = RecentText(base.constData(), base.size());
    held[0] = QLatin1Char('x');
    EXPECT_EQ(RecentText(base.constData(), base.size()), base);
}

}  // namespace
