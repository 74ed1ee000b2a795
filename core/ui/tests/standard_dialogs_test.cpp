// The shared dialogs form: making it fills the key pictures, which are the
// same drawn on any thread and are taken from the next hand-over, the picture
// filter, and the font choice that copies only on OK.

#include "core/ui/standard_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The form lives in an inner block so that the last check can see its destructor clear GlobVens.
TEST(StandardDialogsTest, MakingTheFormFillsTheKeyPictures)
{
    {
        TGlobVens form;
        EXPECT_EQ(GlobVens, &form);
        // Slr is the last enumerator; one added after it has to become the new bound, or its
        // picture goes unchecked.
        for (int glyph = 0; glyph <= int(TKeyGlyph::Slr); ++glyph) {
            EXPECT_FALSE(KeyGlyph(TKeyGlyph(glyph)).isNull()) << glyph;
        }
        // Pictures that differ are drawn differently.
        EXPECT_NE(GlyphLft().toImage(), GlyphRgt().toImage());
        EXPECT_NE(GlyphTop().toImage(), GlyphVor().toImage());
        // The mill is a strip of 16 square frames, 320 by 20 pixels.
        EXPECT_EQ(GlyphMln().width(), 16 * GlyphMln().height());
        EXPECT_FALSE(form.KalvorImage.isNull());
        // The dialogs come when asked for, once each.
        EXPECT_TRUE(form.findChildren<QFileDialog *>().isEmpty());
        // From here on the dialogs exist, so the check that the form has none has to stay above
        // the first getter call.
        EXPECT_EQ(form.OpenDlg(), form.OpenDlg());
        EXPECT_EQ(form.OpenDlg()->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(form.SaveDlg()->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(form.PictureOpenDlg()->nameFilters().size(), 5);
        EXPECT_TRUE(form.PictureOpenDlg()->nameFilters().first().startsWith(u"All ("_s));
    }
    EXPECT_EQ(GlobVens, nullptr);
}

// The form's 16 images in the order of DrawKeyPictures.
std::vector<QImage> FormImages(const TGlobVens &form)
{
    std::vector<QImage> images;
    for (const QPixmap *image :
         {&form.EscImage, &form.LftImage, &form.RgtImage, &form.BotImage, &form.PgdImage, &form.VlgImage,
          &form.VorImage, &form.PguImage, &form.TopImage, &form.MlnImage, &form.DrpDnImage, &form.PntnImage,
          &form.SlrImage, &form.KalvorImage, &form.overlapImage, &form.OverlapVImage}) {
        // QImage's comparison treats images of different formats as different. Bringing them all
        // to the format the pictures are drawn in leaves only the pixels to compare.
        images.push_back(image->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return images;
}

// Filled with one opaque colour that no drawn key picture has all over, so a comparison tells
// whether a form took these or drew its own. Any number can be asked for, to make lists of the
// wrong length.
std::vector<QImage> PlainPictures(std::size_t count)
{
    std::vector<QImage> pictures;
    for (std::size_t i = 0; i < count; ++i) {
        QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(1, 2, 3));
        pictures.push_back(picture);
    }
    return pictures;
}

// The main program draws them on its start thread: they must be those the
// window thread draws, pixel for pixel, and the form's images hold them.
TEST(StandardDialogsTest, KeyPicturesDrawnOnAnotherThreadAreThoseOfTheWindowThread)
{
    std::vector<QImage> elsewhere;
    std::thread other([&elsewhere] { elsewhere = DrawKeyPictures(); });
    // The join comes before `elsewhere` is read, so the two threads need no lock.
    other.join();
    const std::vector<QImage> here = DrawKeyPictures();
    // These stop the test at once, because the loop below indexes both lists up to 16.
    ASSERT_EQ(here.size(), kKeyPictureCount);
    ASSERT_EQ(elsewhere.size(), kKeyPictureCount);
    for (std::size_t i = 0; i < kKeyPictureCount; ++i) {
        EXPECT_FALSE(here[i].isNull()) << i;
        EXPECT_EQ(elsewhere[i], here[i]) << i;
    }
    TGlobVens form;
    EXPECT_EQ(FormImages(form), here);
    // Compared without converting, so the stored pixmaps must also have kept the format they were
    // drawn in. Positions 0 and 9 are those of Esc and Mln in TKeyGlyph.
    EXPECT_EQ(GlyphEsc().toImage(), here[0]);
    EXPECT_EQ(GlyphMln().toImage(), here[9]);
}

TEST(StandardDialogsTest, TheNextFormWaitsForTheKeyPicturesHandedOverAndTheOneAfterDrawsItsOwn)
{
    std::promise<std::vector<QImage>> promise;
    // Handed over while the promise is still without a value, which is the case the form has to
    // wait for.
    HandOverKeyPictures(promise.get_future().share());
    std::thread drawer([&promise] {
        // The pause lets the form below start while the pictures are still missing. A form that
        // didn't wait would draw its own, and the comparison with the plain ones would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        promise.set_value(PlainPictures(kKeyPictureCount));
    });
    {
        TGlobVens form;
        // Joined only after the form is made: joining earlier would have the pictures ready
        // beforehand, and nothing would be waited for.
        drawer.join();
        EXPECT_EQ(FormImages(form), PlainPictures(kKeyPictureCount));
        EXPECT_EQ(GlyphEsc().toImage(), PlainPictures(1)[0]);
    }
    // The hand-over was used up by the first form, so this one has to show the drawn pictures and
    // not the plain ones.
    TGlobVens next;
    EXPECT_EQ(FormImages(next), DrawKeyPictures());
}

// One way in which a hand-over can be unusable; `count` is ignored when `fails` is set.
struct THandOverCase {
    const char *name;
    std::size_t count;  // pictures given
    bool fails;         // the drawing side gives an error instead
};

// GoogleTest finds this by the argument's type and prints the name in its messages, instead of the
// raw bytes of the struct.
void PrintTo(const THandOverCase &handOver, std::ostream *out) { *out << handOver.name; }

class KeyPictureHandOverTest : public ::testing::TestWithParam<THandOverCase> {};

TEST_P(KeyPictureHandOverTest, WhatIsNotTheSixteenIsDrawnHere)
{
    std::promise<std::vector<QImage>> promise;
    if (GetParam().fails) {
        // The error comes out where the future is read; making the form must survive it and fall
        // back to drawing.
        promise.set_exception(std::make_exception_ptr(std::runtime_error("no fonts")));
    } else {
        promise.set_value(PlainPictures(GetParam().count));
    }
    // The promise already has its value or error here, so these cases test only the fallback and
    // not the waiting.
    HandOverKeyPictures(promise.get_future().share());
    TGlobVens form;
    EXPECT_EQ(FormImages(form), DrawKeyPictures());
}

// 15 and 17 lie on either side of the 16 that are accepted, and an empty list is what the drawing
// side gives when it cannot draw.
INSTANTIATE_TEST_SUITE_P(Cases, KeyPictureHandOverTest,
                         ::testing::Values(THandOverCase{"None", 0, false}, THandOverCase{"OneTooFew", 15, false},
                                           THandOverCase{"OneTooMany", 17, false}, THandOverCase{"AnError", 0, true}),
                         [](const ::testing::TestParamInfo<THandOverCase> &info) {
                             // Becomes part of the test's name, so a case name may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(StandardDialogsTest, HandHeldLayoutReplacesTenKeyPicturesWithSmallOnes)
{
    TGlobVens form;
    // A copy, not a reference: GlyphMln refers into the store, and a reference would change along
    // with it and make the later comparison meaningless.
    const QPixmap mill = GlyphMln();
    ApplyHandHeldKeyPictures();
    for (TKeyGlyph glyph : {TKeyGlyph::Esc, TKeyGlyph::Lft, TKeyGlyph::Rgt, TKeyGlyph::Bot, TKeyGlyph::Pgd,
                            TKeyGlyph::Vlg, TKeyGlyph::Vor, TKeyGlyph::Pgu, TKeyGlyph::Top, TKeyGlyph::DrpDn}) {
        const QPixmap &picture = KeyGlyph(glyph);
        EXPECT_FALSE(picture.isNull()) << int(glyph);
        // Within a 17-pixel button with a margin.
        EXPECT_LE(picture.height(), 12) << int(glyph);
        // The width counts as well, since the Esc key is wider than it is high.
        EXPECT_LE(picture.width(), 12) << int(glyph);
    }
    // Left and right still have to differ after the shrinking.
    EXPECT_NE(GlyphLft().toImage(), GlyphRgt().toImage());
    EXPECT_EQ(GlyphMln().toImage(), mill.toImage());
    // Making the form again gives the normal pictures back.
    form.FormCreate();
    // FormCreate copies from the form's members, which the hand-held pictures never touched.
    EXPECT_EQ(GlyphEsc().toImage(), form.EscImage.toImage());
}

TEST(StandardDialogsTest, ChooseFontCopiesOnlyOnOk)
{
    TGlobVens form;
    TFontDescription font { u"MS Sans Serif"_s, 8, false, false };
    // Replacing askFont keeps a real dialog from opening; an empty optional stands for cancel.
    form.askFont
        = [](QWidget *, const TFontDescription &) { return std::optional<TFontDescription>(); };
    EXPECT_FALSE(form.ChooseFont(font));
    EXPECT_EQ(font, (TFontDescription { u"MS Sans Serif"_s, 8, false, false }));

    form.askFont = [](QWidget *, const TFontDescription &given) {
        // Starts from the font passed in, so the size of 8 in the last check also proves that the
        // current font reaches the question.
        TFontDescription chosen = given;
        chosen.family = u"DejaVu Sans"_s;
        chosen.bold = true;
        return std::optional<TFontDescription>(chosen);
    };
    EXPECT_TRUE(form.ChooseFont(font));
    EXPECT_EQ(font, (TFontDescription { u"DejaVu Sans"_s, 8, true, false }));
}

} // namespace

// The owner window goes down while the output-file dialog shows and comes
// back as it was, whether a file was chosen or not.
TEST(StandardDialogsTest, TheOwnerWindowIsMinimisedWhileTheOutputFileDialogShows)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both states are tried with and without a choice, four rounds in all. The maximised round
    // shows that the old state comes back and not simply the normal one.
    for (const Qt::WindowState before : {Qt::WindowNoState, Qt::WindowMaximized}) {
        for (const bool chooses : {true, false}) {
            SCOPED_TRACE(std::to_string(int(before)) + (chooses ? " gekozen" : " geannuleerd"));
            // A new window for each round, so no state is carried over; it also deletes the form,
            // which is its child.
            QMainWindow window;
            window.setWindowState(before);
            window.show();
            auto *form = new TGlobVens(&window);
            bool minimisedWhileAsked = false;
            // Called while the owner is minimised, so this is the moment to look at the window's
            // state.
            form->askOutputFile = [&](QWidget *, const QString &, const QString &, const QString &proposed,
                                      const QString &, const QString &) {
                minimisedWhileAsked = window.isMinimized();
                // The temporary folder exists, so the path passes the folder check and the call
                // returns true.
                return chooses ? folder.filePath(proposed) : QString();
            };
            QString chosenFolder = folder.path();
            QString name = u"lijst"_s;
            // No owner is passed, so the window of the form's parent is the one that goes down.
            EXPECT_EQ(form->ChooseOutputFile(chosenFolder, name, 6, u"CSV"_s), chooses);
            EXPECT_TRUE(minimisedWhileAsked);
            EXPECT_FALSE(window.isMinimized());
            // Whether the window is active depends on the focus and not on the code under test, so
            // that bit is left out.
            EXPECT_EQ(window.windowState() & ~Qt::WindowActive, Qt::WindowStates(before));
        }
    }
}

// The real dialog stands on its own while its window is down (a dialog that
// belonged to the minimised window would go out of sight with it), and
// belongs to the form again afterwards.
TEST(StandardDialogsTest, TheOutputFileDialogStaysInSightWhileItsWindowIsDown)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QMainWindow window;
    window.show();
    auto *form = new TGlobVens(&window);
    // The getter returns the same dialog that ChooseOutputFile will show, so it can be prepared
    // and watched from here.
    QFileDialog *dialog = form->SaveDlg();
    // Qt's own dialog is a real widget, whose visibility and parent can be checked; a native one
    // would not be.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    bool visible = false;
    bool onItsOwn = false;
    bool ownerDown = false;
    // Has to be set before the call below, which blocks: the timer fires inside the dialog's own
    // event loop, when the dialog is up and the window down.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        visible = modal == dialog && dialog->isVisible();
        onItsOwn = dialog->parentWidget() == nullptr;
        ownerDown = window.isMinimized();
        // Ends the dialog's loop; without it the test would hang. What is checked afterwards has
        // to be noted before this.
        dialog->reject();
    });
    QString chosenFolder = folder.path();
    QString name = u"lijst"_s;
    EXPECT_FALSE(form->ChooseOutputFile(chosenFolder, name, 5, u"DBF"_s));
    EXPECT_TRUE(visible);
    EXPECT_TRUE(onItsOwn);
    EXPECT_TRUE(ownerDown);
    EXPECT_FALSE(window.isMinimized());
    // The parent is the form again and not the window, so the dialog is once more deleted with the
    // form.
    EXPECT_EQ(dialog->parentWidget(), form);
}
