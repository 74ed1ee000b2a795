// The photo window offscreen: no window without a photo folder, the photo
// numbers typed and offered, the file that must lie in the photo's folder,
// the picture chooser with its preview, the picture of a real JPEG in its
// frame, the characteristics grid with its checks, and the delete that takes
// the characteristics along.

#include "products/photos.h"
#include "products/tests/products_test_support.h"
#include "products/ui/photo_picture.h"
#include "products/ui/photo_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/open_preview_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPixmap>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

using namespace products_test;
namespace pf = photo_fields;

// Drives the photo window offscreen with a temporary photo folder holding one real JPEG, and with
// records for one photo, its kind, type, product and characteristic. Tests type into fields, leave
// them through FieldExit and compare the returned position, the texts, the messages and the stored
// records. The photo's file is looked up in the folder named by its kind, so settings, kind and
// file name work together in the file checks, the chooser and the picture frame. The opener and
// the file chooser are replaceable hooks, which a test must put back after use. The
// characteristics grid is saved and deleted along with the photo.
class PhotoWindowTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
        m_folder = m_dir.Root() + u"/fotos/"_s;
        // The subfolder bears the code of the photo kind ROOS, which is how the window gets from
        // field 4 to the place of the file.
        QDir().mkpath(m_folder + u"ROOS"_s);
        // The 40 by 20 size is checked again later, in the preview and in the fit of the picture
        // within its frame.
        QImage image(40, 20, QImage::Format_RGB888);
        image.fill(QColor(200, 30, 30));
        ASSERT_TRUE(image.save(m_folder + u"ROOS/r12.jpg"_s, "JPEG"));
        // The settings record is replaced, so that the one read by the window has the temporary
        // folder in field 52. The path keeps its closing slash, since the tests append names to it
        // directly.
        RemoveAllRecords(u"INSTEL"_s);
        AddRecord(u"INSTEL"_s, { { 52, m_folder } });
        AddRecord(u"KEUZE"_s, { { 1, u"FOTO_SRT"_s }, { 2, u"ROOS"_s }, { 3, u"Rozen"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"FOTO_TYP"_s }, { 2, u"DETAIL"_s }, { 3, u"Detailfoto"_s } });
        AddRecord(u"VBNPROD"_s, { { 1, Vbn("1234") }, { 3, u"Roos grootbloemig"_s } });
        // S20 has a stored value, 060, so its values are checked against a list. L11 has none and
        // accepts free text; the grid test depends on this difference.
        AddRecord(u"SRTKM"_s, { { 1, u"S20"_s }, { 2, u"Lengte"_s } });
        AddRecord(u"SRTKM"_s, { { 1, u"L11"_s }, { 2, u"Kleur"_s } });
        AddRecord(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
        AddRecord(u"FOTO"_s,
            { { 1, Photo("5") }, { 2, u"Rode roos"_s }, { 3, u"r12.jpg"_s }, { 4, u"ROOS"_s },
                { 5, u"DETAIL"_s }, { 6, Vbn("1234") } });
        AddRecord(u"FOTOKM"_s, { { 1, Photo("5") }, { 2, u"S20"_s }, { 3, u"060"_s } });
        // Instead of starting a viewer, the hook records the path and reports success. It captures
        // this fixture, which is why TearDown must restore the previous opener before the fixture
        // is gone.
        m_previousOpener = SetPhotoOpener([this](const QString &path) {
            m_opened.append(path);
            return true;
        });
    }
    void TearDown() override
    {
        SetPhotoOpener(m_previousOpener);
        m_main.closeAllSubWindows();
        // Repeated rounds deliver the deferred deletions of the closed windows, including those
        // that an earlier deletion sets off, while the fixture's data is still in place.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ProductsTest::TearDown();
    }
    // Photo numbers are right-aligned in six positions, so "5" is stored as five blanks and a 5.
    static QString Photo(const char *number) { return PadLeft(QString::fromUtf8(number), 6, QLatin1Char(' ')); }
    TFotoMut *Open()
    {
        TAlgChldVen *window = OpenWorkerWindow<TFotoMut>(&m_main, &m_main, 0, 0, TableIdFOTO, 0,
            QString(), QStringList(), quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<TFotoMut *>(window->Werker) : nullptr;
    }
    // Leaving the field is what triggers the check, and the returned position shows the verdict:
    // unchanged for a refusal, one further for acceptance.
    static int Type(TAlgMut &w, int field, const QString &text)
    {
        w.SetFieldText(field, text);
        return w.FieldExit(field, 1);
    }
    static int After(TAlgMut &w, int field) { return w.Model().PositionOf(field) + 1; }
    bool Logged(const QString &text)
    {
        // A message counts wherever it ended up, in the log or on the screen. The texts are joined
        // with a bar, and a fragment of one message is enough to match.
        return LoggedMessages().join(u"|"_s).contains(text)
            || Shown().MessageTexts().join(u"|"_s).contains(text);
    }

    QMdiArea m_main;
    QString m_folder;
    QStringList m_opened;
    TPhotoOpener m_previousOpener;
};

TEST_F(PhotoWindowTest, WithoutAPhotoFolderTheWindowDoesNotOpen)
{
    RemoveAllRecords(u"INSTEL"_s);
    AddRecord(u"INSTEL"_s, {});
    TFotoMut *w = Open();
    // Two outcomes are accepted here: no worker at all, or a worker that reports itself not ready.
    if (w != nullptr) {
        EXPECT_FALSE(w->WindowReady());
    }
    EXPECT_TRUE(Logged(u"Geef eerst de 'Map productfoto's' op in de systeeminstellingen"_s));
}

TEST_F(PhotoWindowTest, PhotoNumbersTypedAndOffered)
{
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->WindowReady());
    // A blank proposes the next number, 6 after the stored 5. Fractions are rounded, with point or
    // comma: 12.6 gives 13 and 7,9 gives 8. Text without a number gives 0. None of these numbers
    // exists, so the description reads as a new photo.
    const struct {
        const char *typed;
        const char *stored;
    } cases[]
        = { { "", "     6" }, { "12.6", "    13" }, { "7,9", "     8" }, { "abc", "     0" } }; // "7,9" is 7.9
    for (const auto &c : cases) {
        Type(*w, 1, QString::fromUtf8(c.typed));
        EXPECT_EQ(w->GetFieldText(1), QString::fromUtf8(c.stored)) << c.typed;
        EXPECT_EQ(w->GetFieldDescription(1), u"(nieuwe foto)"_s) << c.typed;
    }
    EXPECT_EQ(Type(*w, 1, u"5"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Rode roos"_s);
    EXPECT_EQ(w->GetFieldDescription(4), u"Rozen"_s);
    EXPECT_EQ(w->GetFieldDescription(5), u"Detailfoto"_s);
    EXPECT_EQ(w->GetFieldDescription(6), u"Roos grootbloemig"_s);
    // Number 8 is not stored, yet the fields of photo 5 stay filled, so an existing photo can
    // serve as the start for a new one.
    Type(*w, 1, u"8"_s);
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Rode roos"_s)
        << "a new number keeps what the fields held";
}

TEST_F(PhotoWindowTest, TheFileMustLieInThePhotosFolder)
{
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"5"_s);
    // A full path is accepted as long as it points into the folder of the photo's kind; the folder
    // part is then dropped.
    EXPECT_EQ(Type(*w, 3, m_folder + u"ROOS/r12.jpg"_s), After(*w, 3));
    EXPECT_EQ(w->GetFieldText(3).trimmed(), u"r12.jpg"_s) << "the bare name is kept";
    EXPECT_EQ(Type(*w, 3, u"elders.jpg"_s), w->Model().PositionOf(3));
    EXPECT_TRUE(Logged(u"Bestand elders.jpg In Map "_s + m_folder + u"ROOS Niet Gevonden"_s));

    // A file chosen in another folder is refused when the field is left.
    const TPhotoFileChooser previous
        = SetPhotoFileChooser([this](QWidget *, const QString &title, const QString &,
                                  const QString &folder, const QString &) -> QString {
              EXPECT_EQ(title, u"Kies Afbeelding"_s);
              EXPECT_EQ(folder, m_folder + u"ROOS/"_s);
              return m_dir.Root() + u"/r12.jpg"_s;
          });
    // The search returns false although it did change the field; the new path and the Modified
    // flag are the signs of success. The check on the folder waits until the field is left.
    EXPECT_FALSE(w->FieldSearch(3, 2));
    EXPECT_EQ(w->GetFieldText(3).trimmed(), m_dir.Root() + u"/r12.jpg"_s);
    EXPECT_TRUE(w->Model().Modified());
    EXPECT_EQ(w->FieldExit(3, 1), w->Model().PositionOf(3));
    EXPECT_TRUE(Logged(u"Bestand r12.jpg In Map "_s + m_folder + u"ROOS Niet Gevonden"_s));
    // The replacement captures this test object, so it must not stay installed once the test ends.
    SetPhotoFileChooser(previous);
}

TEST_F(PhotoWindowTest, TheOwnChooserPreviewsTheProposedPictureAndGivesTheChosenPath)
{
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"5"_s);

    // The chooser runs modally: look at it once it is up, then confirm.
    QString title;
    QSize previewed;
    bool paneFilled = false;
    // FieldSearch blocks while the dialog is open, so the timer has to be running beforehand. Its
    // ticks arrive through the dialog's own event loop and are the only way for the test to act on
    // it.
    QTimer poll;
    poll.setInterval(20);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<TPBOpenPreviewDialog *>(modal);
        if (dialog == nullptr) {
            // Another dialog is not waited for without end.
            if (++ticks > 250 && qobject_cast<QDialog *>(modal) != nullptr) {
                poll.stop();
                static_cast<QDialog *>(modal)->reject();
            }
            return;
        }
        // Stopped before accepting, so that no further tick handles the dialog again while it
        // closes.
        poll.stop();
        // What the dialog shows is copied into the locals now, because the dialog may no longer
        // exist when FieldSearch returns.
        title = dialog->windowTitle();
        previewed = dialog->PreviewImage().size();
        paneFilled = !dialog->PreviewPane()->pixmap().isNull();
        static_cast<QDialog *>(dialog)->accept(); // checks the name as Open does
    });
    poll.start();
    EXPECT_FALSE(w->FieldSearch(3, 2));
    poll.stop();

    EXPECT_EQ(title, u"Kies Afbeelding"_s);
    EXPECT_EQ(previewed, QSize(40, 20)) << "the JPEG of field 3 is previewed";
    EXPECT_TRUE(paneFilled);
    // Canonical paths are compared, since the chooser may give the same file with another
    // spelling, such as a resolved symbolic link.
    EXPECT_EQ(QFileInfo(w->GetFieldText(3).trimmed()).canonicalFilePath(),
        QFileInfo(m_folder + u"ROOS/r12.jpg"_s).canonicalFilePath());
    EXPECT_TRUE(w->Model().Modified());
}

TEST_F(PhotoWindowTest, ThePictureShowsInItsFrameAndOpensOnADoubleClick)
{
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"5"_s);
    // Loading the record does not yet show the picture; entering field 3 does. Until then a double
    // click has no path to hand to the opener.
    w->PictureDoubleClicked();
    EXPECT_TRUE(m_opened.isEmpty()) << "nothing is shown before field 3 was entered";
    w->EnterField(3);
    ASSERT_NE(w->Frame(), nullptr);
    EXPECT_TRUE(w->Frame()->HasPicture());
    EXPECT_EQ(w->ShownPicturePath(), m_folder + u"ROOS/r12.jpg"_s);
    // The expected rectangle comes from the same fitting function, fed with the frame's actual
    // size, so the check holds whatever size the layout gives the frame.
    const TPictureFit fit = FitPicture(w->Frame()->width(), w->Frame()->height(), 40, 20);
    EXPECT_EQ(
        w->Frame()->InnerPanel()->geometry(), QRect(fit.left, fit.top, fit.width, fit.height));
    w->PictureDoubleClicked();
    EXPECT_EQ(m_opened, QStringList { m_folder + u"ROOS/r12.jpg"_s });

    // A file that is no picture leaves the frame empty.
    QFile broken(m_folder + u"ROOS/kapot.jpg"_s);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file starts like a JPEG but continues as plain text, so its name and first bytes look
    // right and decoding still fails.
    broken.write("\xFF\xD8\xFF no picture");
    broken.close();
    // An empty result means that nothing was shown. The picture of r12.jpg must also leave the
    // frame, or the old image would appear to belong to the new file.
    EXPECT_TRUE(w->ShowPicture(m_folder + u"ROOS/kapot.jpg"_s).isEmpty());
    EXPECT_FALSE(w->Frame()->HasPicture());
}

TEST_F(PhotoWindowTest, CharacteristicsAreCheckedSavedAndDeletedWithThePhoto)
{
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"5"_s);
    auto *grid = dynamic_cast<TFotoKmTbl *>(w->EmbeddedTable(pf::kCharacteristicsTab));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in Sorteerkenmerken voor foto:      5"_s);
    EXPECT_EQ(grid->GetCell(TFotoKmTbl::kCodeColumn, 1).trimmed(), u"S20"_s);
    EXPECT_EQ(grid->GetCell(TFotoKmTbl::kDescriptionColumn, 1).trimmed(), u"Lengte"_s);

    int column = 0, row = 0;
    // Row 2 is the first free row, as the stored photo has one characteristic.
    grid->SetCell(TFotoKmTbl::kCodeColumn, 2, u"X99"_s);
    EXPECT_FALSE(grid->CellExit(TFotoKmTbl::kCodeColumn, 2, 2, column, row))
        << "an unknown characteristic";
    grid->SetCell(TFotoKmTbl::kCodeColumn, 2, u"L11"_s);
    ASSERT_TRUE(grid->CellExit(TFotoKmTbl::kCodeColumn, 2, 2, column, row));
    EXPECT_EQ(column, TFotoKmTbl::kValueColumn);
    grid->SetCell(TFotoKmTbl::kValueColumn, 2, u"donkerrood"_s);
    EXPECT_TRUE(grid->CellExit(TFotoKmTbl::kValueColumn, 2, 2, column, row))
        << "free text for other codes";
    // Row 2 still holds "donkerrood" from L11. S20 knows only 060, so accepting the new code
    // clears the value instead of leaving an invalid pair.
    grid->SetCell(TFotoKmTbl::kCodeColumn, 2, u"S20"_s);
    ASSERT_TRUE(grid->CellExit(TFotoKmTbl::kCodeColumn, 2, 2, column, row));
    EXPECT_TRUE(grid->GetCell(TFotoKmTbl::kValueColumn, 2).trimmed().isEmpty())
        << "a value the new code does not know is emptied";
    // The value is compared with the stored list, where 61 does not occur.
    grid->SetCell(TFotoKmTbl::kValueColumn, 2, u"61"_s);
    EXPECT_FALSE(grid->CellExit(TFotoKmTbl::kValueColumn, 2, 2, column, row))
        << "not a stored value";
    // Back to L11, whose free text lets "rood" pass. The code is left first, because the check on
    // the value depends on it.
    grid->SetCell(TFotoKmTbl::kCodeColumn, 2, u"L11"_s);
    grid->CellExit(TFotoKmTbl::kCodeColumn, 2, 2, column, row);
    grid->SetCell(TFotoKmTbl::kValueColumn, 2, u"rood"_s);
    ASSERT_TRUE(grid->CellExit(TFotoKmTbl::kValueColumn, 2, 2, column, row));
    grid->SetCell(TFotoKmTbl::kCodeColumn, 3, QString());
    grid->SetCell(TFotoKmTbl::kValueColumn, 3, u"x"_s);
    EXPECT_FALSE(grid->CellExit(TFotoKmTbl::kValueColumn, 3, 2, column, row))
        << "a value needs a code";
    // The rejected value is taken out again, so that row 3 is blank when the grid is saved.
    grid->SetCell(TFotoKmTbl::kValueColumn, 3, QString());

    grid->Modified = true;
    ASSERT_TRUE(w->WriteRecord());
    // The stored S20 row plus the new L11 row make two.
    EXPECT_EQ(CountRecords(u"FOTOKM"_s, 1, Photo("5")), 2);
    EXPECT_EQ(CountRecords(u"FOTOKM"_s, 3, u"rood"_s), 1);

    TSltlArr key;
    key[0] = Photo("5");
    ASSERT_TRUE(w->DeleteRecordWithKey(key));
    EXPECT_EQ(CountRecords(u"FOTOKM"_s, 1, Photo("5")), 0);
    EXPECT_EQ(CountRecords(u"FOTO"_s, 1, Photo("5")), 0);
}

TEST_F(PhotoWindowTest, ANewPhotoTakesItsNumberFromTheCounter)
{
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    // The number shown for a new photo is a proposal and is not yet reserved, as the next step
    // demonstrates.
    Type(*w, 1, QString());
    ASSERT_EQ(w->GetFieldText(1), Photo("6"));
    // Another workstation registers a file meanwhile and takes number 6.
    EXPECT_EQ(RegisterPhotoFile(nullptr, nullptr, u"elders.jpg"_s), Photo("6"));
    w->SetFieldText(2, u"Tulp"_s);
    w->SetFieldText(3, u"r12.jpg"_s);
    w->SetFieldText(4, u"ROOS"_s);
    w->SetFieldText(5, u"DETAIL"_s);
    w->SetFieldText(6, Vbn("1234"));
    // Saving finds 6 taken and moves on to 7. Had it kept the proposal, the photo registered
    // meanwhile would have been overwritten.
    ASSERT_TRUE(w->WriteRecord());
    EXPECT_EQ(w->GetFieldText(1), Photo("7"));
    EXPECT_EQ(GetPhotoDescription(nullptr, Photo("7")), u"Tulp"_s);
    EXPECT_EQ(GetPhotoDescription(nullptr, Photo("6")), QString()) << "the other photo kept";
    EXPECT_EQ(CountRecords(u"FOTO"_s, 3, u"elders.jpg"_s), 1);
}

TEST_F(PhotoWindowTest, WhileTheKindAndTypeListsHoldNoCodeABlankKindAndTypePass)
{
    // A new data directory brings no photo kinds or types.
    RemoveAllRecords(u"KEUZE"_s);
    // With a blank kind there is no subfolder in the path, so the file has to lie directly in the
    // photo folder.
    ASSERT_TRUE(QFile::copy(m_folder + u"ROOS/r12.jpg"_s, m_folder + u"tulp.jpg"_s));
    // The table of choices is not empty, but its one row belongs to another list. The kind and
    // type checks must look at their own list and not at the table as a whole.
    AddRecord(u"KEUZE"_s, { { 1, u"TOEPAS  "_s }, { 2, u"1"_s }, { 3, u"Snijbloem"_s } });
    TFotoMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, QString());
    ASSERT_EQ(w->GetFieldText(1), Photo("6"));
    w->SetFieldText(pf::kDescription, u"Tulp"_s);
    w->SetFieldText(pf::kFileName, u"tulp.jpg"_s);
    EXPECT_EQ(Type(*w, pf::kKind, QString()), After(*w, pf::kKind));
    EXPECT_EQ(Type(*w, pf::kType, QString()), After(*w, pf::kType));
    EXPECT_EQ(Type(*w, pf::kKind, u"ROOS"_s), w->Model().PositionOf(pf::kKind)) << "a code still must exist";
    w->SetFieldText(pf::kKind, QString());
    w->SetFieldText(pf::kVbnProduct, Vbn("1234"));
    w->EnterField(pf::kVbnProduct);
    // One answer is queued for the question that Save asks; the count after it confirms that no
    // question went without an answer.
    Shown().AddAnswers({ kChoiceFirst });
    w->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(GetPhotoDescription(nullptr, Photo("6")), u"Tulp"_s);
    EXPECT_EQ(CountRecords(u"FOTO"_s, 1, Photo("6")), 1);

    // Once a list holds a code, its blank is refused again.
    AddRecord(u"KEUZE"_s, { { 1, u"FOTO_SRT"_s }, { 2, u"ROOS"_s }, { 3, u"Rozen"_s } });
    // The window has stayed open while the kind list was filled. The refusals below therefore show
    // that the lists are consulted when a field is left, and that kind and type are judged
    // separately.
    EXPECT_EQ(Type(*w, 1, u"6"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(pf::kDescription).trimmed(), u"Tulp"_s);
    EXPECT_EQ(Type(*w, pf::kKind, QString()), w->Model().PositionOf(pf::kKind));
    EXPECT_EQ(Type(*w, pf::kKind, u"ROOS"_s), After(*w, pf::kKind));
    EXPECT_EQ(Type(*w, pf::kType, QString()), After(*w, pf::kType)) << "the type list is still empty";
    AddRecord(u"KEUZE"_s, { { 1, u"FOTO_TYP"_s }, { 2, u"DETAIL"_s }, { 3, u"Detailfoto"_s } });
    EXPECT_EQ(Type(*w, pf::kType, QString()), w->Model().PositionOf(pf::kType));
}

TEST_F(PhotoWindowTest, TheRegistryOpensThePhotoWindow)
{
    // Starts from an empty registry, so the window that opens can come only from the binding made
    // here; the same call at the end removes it again.
    ClearEditClassBindings();
    BindPhotoWindowClasses();
    TAlgChldVen *window
        = OpenEditClassWindow(&m_main, &m_main, TableIdFOTO, 0, 0, { Photo("5") }, 1, {});
    ASSERT_NE(window, nullptr);
    auto *w = dynamic_cast<TFotoMut *>(window->Werker);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Rode roos"_s);
    ClearEditClassBindings();
}

} // namespace
