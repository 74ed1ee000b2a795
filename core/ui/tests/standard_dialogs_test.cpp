// The shared dialogs form: making it fills the key pictures, the picture
// filter, and the font choice that copies only on OK.

#include "core/ui/standard_dialogs.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StandardDialogsTest, MakingTheFormFillsTheKeyPictures)
{
    {
        TGlobVens form;
        EXPECT_EQ(GlobVens, &form);
        for (int glyph = 0; glyph <= int(TKeyGlyph::Slr); ++glyph) {
            EXPECT_FALSE(KeyGlyph(TKeyGlyph(glyph)).isNull()) << glyph;
        }
        // Pictures that differ are drawn differently.
        EXPECT_NE(GlyphLft().toImage(), GlyphRgt().toImage());
        EXPECT_NE(GlyphTop().toImage(), GlyphVor().toImage());
        EXPECT_EQ(GlyphMln().width(), 16 * GlyphMln().height());
        EXPECT_FALSE(form.KalvorImage.isNull());
        // The dialogs come when asked for, once each.
        EXPECT_TRUE(form.findChildren<QFileDialog *>().isEmpty());
        EXPECT_EQ(form.OpenDlg(), form.OpenDlg());
        EXPECT_EQ(form.OpenDlg()->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(form.SaveDlg()->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(form.PictureOpenDlg()->nameFilters().size(), 5);
        EXPECT_TRUE(form.PictureOpenDlg()->nameFilters().first().startsWith(u"All ("_s));
    }
    EXPECT_EQ(GlobVens, nullptr);
}

TEST(StandardDialogsTest, HandHeldLayoutReplacesTenKeyPicturesWithSmallOnes)
{
    TGlobVens form;
    const QPixmap mill = GlyphMln();
    ApplyHandHeldKeyPictures();
    for (TKeyGlyph glyph : {TKeyGlyph::Esc, TKeyGlyph::Lft, TKeyGlyph::Rgt, TKeyGlyph::Bot, TKeyGlyph::Pgd,
                            TKeyGlyph::Vlg, TKeyGlyph::Vor, TKeyGlyph::Pgu, TKeyGlyph::Top, TKeyGlyph::DrpDn}) {
        const QPixmap &picture = KeyGlyph(glyph);
        EXPECT_FALSE(picture.isNull()) << int(glyph);
        // Within a 17-pixel button with a margin.
        EXPECT_LE(picture.height(), 12) << int(glyph);
        EXPECT_LE(picture.width(), 12) << int(glyph);
    }
    EXPECT_NE(GlyphLft().toImage(), GlyphRgt().toImage());
    EXPECT_EQ(GlyphMln().toImage(), mill.toImage());
    // Making the form again gives the normal pictures back.
    form.FormCreate();
    EXPECT_EQ(GlyphEsc().toImage(), form.EscImage.toImage());
}

TEST(StandardDialogsTest, ChooseFontCopiesOnlyOnOk)
{
    TGlobVens form;
    TFontDescription font { u"MS Sans Serif"_s, 8, false, false };
    form.askFont
        = [](QWidget *, const TFontDescription &) { return std::optional<TFontDescription>(); };
    EXPECT_FALSE(form.ChooseFont(font));
    EXPECT_EQ(font, (TFontDescription { u"MS Sans Serif"_s, 8, false, false }));

    form.askFont = [](QWidget *, const TFontDescription &given) {
        TFontDescription chosen = given;
        chosen.family = u"DejaVu Sans"_s;
        chosen.bold = true;
        return std::optional<TFontDescription>(chosen);
    };
    EXPECT_TRUE(form.ChooseFont(font));
    EXPECT_EQ(font, (TFontDescription { u"DejaVu Sans"_s, 8, true, false }));
}

} // namespace
