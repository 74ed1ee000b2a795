// The layout lines as the text editors show and store them: the padding
// after a marker reference, references that are none, long lines, the
// field list's insertion, and a "~" outside a marker's width, which the
// layout engine prints and which must survive opening and saving.

#include "apps/kalvor32/layout_tildes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Markers 1 to 12: marker 3 is 8 wide, marker 4 is 10 wide, marker 12 is
// 10 wide, marker 2 is 2 wide; the others 5.
TMarkerWidths Widths()
{
    TMarkerWidths widths(12, 5);
    widths[1] = 2;
    widths[2] = 8;
    widths[3] = 10;
    widths[11] = 10;
    return widths;
}

TEST(LayoutTildesTest, ReferencesShowTheirWidthAndStoreBack)
{
    const struct {
        const char *name;
        QString stored;
        QString shown;
        QString storedAgain;
    } cases[] = {
        // 8 wide: the reference, six "~", four of the ten blanks left.
        { "padding eats blanks", u"@3          x"_s, u"@3~~~~~~    x"_s, u"@3          x"_s },
        { "ten wide", u"@4          "_s, u"@4~~~~~~~~  "_s, u"@4          "_s },
        // Text straight after the reference is pushed on by the padding.
        { "text after", u"@3abc"_s, u"@3~~~~~~abc"_s, u"@3      abc"_s },
        { "at the end", u"kop @3"_s, u"kop @3~~~~~~"_s, u"kop @3      "_s },
        { "sign last", u"kop @"_s, u"kop @"_s, u"kop @"_s },
        { "no digits", u"a@b  c"_s, u"a@b  c"_s, u"a@b  c"_s },
        { "not defined", u"@13   x"_s, u"@13   x"_s, u"@13   x"_s },
        { "four digits", u"@0011    x"_s, u"@001~1    x"_s, u"@001 1    x"_s },
        { "three digits", u"@004      x"_s, u"@004~~~~~~x"_s, u"@004      x"_s },
        { "right sign", u"\u00BB3         |"_s, u"\u00BB3~~~~~~   |"_s, u"\u00BB3         |"_s },
        { "euro as blank", u"@3\u20AC\u20AC      x"_s, u"@3~~~~~~  x"_s, u"@3        x"_s },
        { "longer than its width", u"@2 x"_s, u"@2 x"_s, u"@2 x"_s },
        // The engine prints a "~" outside a marker's width: it stays.
        { "tilde as text", u"Prijs ~ 5"_s, u"Prijs ~ 5"_s, u"Prijs ~ 5"_s },
        { "tilde after the width", u"@3      ~~"_s, u"@3~~~~~~~~"_s, u"@3      ~~"_s },
    };
    const TMarkerWidths widths = Widths();
    for (const auto &c : cases) {
        const QString shown = ShowLayoutLine(c.stored, widths);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(StoreLayoutLine(shown, widths), c.storedAgain) << c.name;
    }
}

TEST(LayoutTildesTest, OpeningAndSavingKeepsEveryLineAsItWas)
{
    // Lines the rule alone would change: a "~" right after a reference and
    // text within a reference's width.
    const QStringList stored { u"   @I18Soort      @Blad:@2~ @I19"_s, u"@3~abc"_s, u"@3abc"_s, u"Prijs ~ 5"_s,
        QString(300, u'x') + u"@4"_s + QString(20, u' ') + u"@3 ~ "_s + QString(40, u'y') };
    TLayoutTildeText text;
    const QStringList shown = text.Show(stored, Widths());
    ASSERT_EQ(shown.size(), stored.size());
    EXPECT_GT(shown.last().size(), 256);
    EXPECT_EQ(text.Store(shown), stored);

    // An edited line is stored by the rule; a typed "~" stays a "~".
    QStringList edited = shown;
    edited[1] = u"@3~~~~~~ ~ok"_s;
    edited.append(u"nieuw ~ @4~~~~~~~~"_s);
    const QStringList again = text.Store(edited);
    EXPECT_EQ(again[1], u"@3       ~ok"_s);
    EXPECT_EQ(again.last(), u"nieuw ~ @4        "_s);
    EXPECT_EQ(again[0], stored[0]);
}

TEST(LayoutTildesTest, TheFieldListInsertsTheReferenceAtItsWidth)
{
    const TMarkerWidths widths = Widths();
    EXPECT_EQ(DefinedFieldReference(12, widths), u"@12~~~~~~~"_s);
    EXPECT_EQ(DefinedFieldReference(3, widths), u"@3~~~~~~"_s);
    // Longer than the width: no padding.
    EXPECT_EQ(DefinedFieldReference(2, widths), u"@2"_s);
    TMarkerWidths narrow(12, 2);
    EXPECT_EQ(DefinedFieldReference(12, narrow), u"@12"_s);
    EXPECT_EQ(DefinedFieldReference(0, widths), QString());
}

} // namespace
