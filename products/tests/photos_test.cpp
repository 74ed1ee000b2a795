// Photos: registering picture files under counter numbers, the path of a
// photo's file, the image-bank references, the typed photo numbers, the
// picture frame arithmetic, JPEG decoding of a real file made here (also
// damaged), the characteristics of a photo and the picture-auction
// locations of a product.

#include "core/app_services.h"
#include "products/photos.h"
#include "products/product_locations.h"
#include "products/tests/products_test_support.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <jpeglib.h>

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

// A JPEG of w x h pixels in one colour, written by libjpeg.
QByteArray MakeJpeg(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error, so there is no result to
    // check below.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer with size 0 makes jpeg_mem_dest allocate the memory itself and enlarge it as
    // needed. The caller then owns it.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before this call. They give a
    // baseline file, whose frame header the damage test looks up by its FF C0 marker.
    jpeg_set_defaults(&info);
    // High quality keeps the decoded colour within the tolerance of 8 that the decoding test
    // allows.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // All lines of the picture are alike, so one row of three bytes per pixel is filled once and
    // written for every line.
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[std::size_t(x) * 3] = r;
        row[std::size_t(x) * 3 + 1] = g;
        row[std::size_t(x) * 3 + 2] = b;
    }
    // The library advances next_scanline itself. Every line has to be written before
    // jpeg_finish_compress, which treats a missing one as an error.
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // Copied only after finishing, when buffer and size have their final values.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory of jpeg_mem_dest, which was allocated
    // with malloc.
    std::free(buffer);
    return bytes;
}

class PhotosTest : public ProductsTest {
protected:
    // Photo numbers are keys of six characters, right-aligned: "5" becomes five blanks and a 5.
    static QString Photo(const char *number) { return PadLeft(QString::fromUtf8(number), 6, QLatin1Char(' ')); }
    void SetPhotoFolder(const QString &folder)
    {
        // Any existing record is removed first, so the one with the folder in field 52 is the only
        // one the photo functions can read.
        RemoveAllRecords(u"INSTEL"_s);
        AddRecord(u"INSTEL"_s, { { 52, folder } });
    }
};

TEST_F(PhotosTest, RegisteringAFileGivesItsNumberOnceCaseCounting)
{
    // Only the name after the last slash or backslash is registered, so both paths with r12.jpg
    // lead to photo 1.
    const QString first = RegisterPhotoFile(nullptr, nullptr, u"/data/fotos/ROOS/r12.jpg"_s);
    EXPECT_EQ(first, Photo("1"));
    EXPECT_EQ(RegisterPhotoFile(nullptr, nullptr, u"F:\\ELDERS\\r12.jpg"_s), Photo("1"))
        << "the same name in another folder";
    EXPECT_EQ(CountRecords(u"FOTO"_s, 3, u"r12.jpg"_s), 1);
    EXPECT_EQ(RegisterPhotoFile(nullptr, nullptr, u"R12.JPG"_s), Photo("2")) << "capitals count";
    // Text that is already a number comes back as typed, not padded to six, and no record is made
    // for it.
    EXPECT_EQ(RegisterPhotoFile(nullptr, nullptr, u"123"_s), u"123"_s) << "a photo number already";
    EXPECT_EQ(CountRecords(u"FOTO"_s, 1, Photo("123")), 0);

    // A number another workstation stored meanwhile is passed over.
    AddRecord(u"FOTO"_s, { { 1, Photo("3") }, { 3, u"elders.jpg"_s } });
    // Numbers 1 and 2 are given out and 3 is taken by the record above, so the next free one is 4.
    EXPECT_EQ(RegisterPhotoFile(nullptr, nullptr, u"tulp.jpg"_s), Photo("4"));
    EXPECT_EQ(ProposedPhotoNumber(nullptr), Photo("5"));
}

TEST_F(PhotosTest, ThePathOfAPhotoLiesInTheFolderOfItsKind)
{
    const QString folder = m_dir.Root() + u"/fotos/"_s;
    QDir().mkpath(folder + u"roos"_s);
    // The file stays empty: the path is looked up by name and the content is not read.
    QFile file(folder + u"roos/r12.jpg"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetPhotoFolder(folder);
    AddRecord(u"FOTO"_s,
        { { 1, Photo("1") }, { 2, u"Rode roos"_s }, { 3, u"r12.jpg"_s }, { 4, u"ROOS"_s } });
    AddRecord(u"FOTO"_s, { { 1, Photo("2") }, { 3, u"t1.jpg"_s } });
    EXPECT_EQ(GetPhotoFilePath(nullptr, nullptr, Photo("1")), folder + u"roos/r12.jpg"_s)
        << "the folder on disk, whatever its capitals";
    // A photo without a kind lies directly in the photo folder. The path is returned although
    // t1.jpg is not on disk.
    EXPECT_EQ(GetPhotoFilePath(nullptr, nullptr, Photo("2")), folder + u"t1.jpg"_s);
    // For an unknown photo only the folder remains, so a result that is not empty does not mean
    // the photo exists.
    EXPECT_EQ(GetPhotoFilePath(nullptr, nullptr, Photo("9")), folder);
    EXPECT_EQ(GetPhotoDescription(nullptr, Photo("1")), u"Rode roos"_s);
    EXPECT_EQ(GetPhotoDescription(nullptr, Photo("9")), QString());
    // The blanks after the kind are dropped, and a slash is added both between the parts and at
    // the end.
    EXPECT_EQ(PhotoKindFolder(u"/f/FOTO"_s, u"ROOS  "_s), u"/f/FOTO/ROOS/"_s);
}

TEST_F(PhotosTest, AReferenceIsNewOnlyTheFirstTime)
{
    // The result tells whether the reference was there already. The first call answers false and
    // stores it, so the same question then gives true.
    EXPECT_FALSE(EnsurePhotoReference(nullptr, u"IMG-0001"_s));
    EXPECT_TRUE(EnsurePhotoReference(nullptr, u"IMG-0001"_s));
    EXPECT_FALSE(EnsurePhotoReference(nullptr, u"IMG-0002"_s));
    EXPECT_EQ(CountRecords(u"FOTOREF"_s, 1, u"IMG-0001"_s), 1);

    // The image-bank sending asks through its hook.
    TPhotoServiceHooks hooks;
    AddPhotoReferenceHook(hooks);
    ASSERT_TRUE(hooks.ensurePhotoReference);
    // True because the direct call above stored IMG-0002: the hook works on the same records.
    EXPECT_TRUE(hooks.ensurePhotoReference(u"IMG-0002"_s));
    EXPECT_FALSE(hooks.ensurePhotoReference(u"     7"_s));
}

TEST_F(PhotosTest, TypedPhotoNumbers)
{
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = { { "12.6", "    13" }, { "7,9", "     7" }, { "abc", "     0" },
        { " 42 ", "    42" }, { "2.5", "     3" } };
    for (const auto &c : cases) {
        // Numbers are rounded with halves going up, 2.5 to 3. A comma is no decimal sign and ends
        // the number, so "7,9" gives 7, and text without a number gives 0.
        EXPECT_EQ(PhotoNumberFromText(QString::fromUtf8(c.typed), 6), QString::fromUtf8(c.stored)) << c.typed;
    }
}

TEST_F(PhotosTest, ThePictureKeepsItsRatioInTheFrame)
{
    const struct {
        int W, H, w, h;
        TPictureFit fit;
    } cases[] = {
        { 200, 200, 400, 200, { 0, 50, 198, 98 } }, // wide: full width, centred height
        { 200, 200, 100, 200, { 50, 0, 98, 198 } }, // tall: full height, centred width
        { 200, 200, 300, 300, { 0, 0, 198, 198 } }, // square
        { 200, 100, 50, 0, { 50, 0, 98, 98 } }, // no height: ratio 1
    };
    for (const auto &c : cases) {
        // The picture is scaled to the frame and centred, then 2 is taken off each side. For 400 x
        // 200 in a frame of 200 x 200 the scaled size is 200 x 100, so top is (200 - 100) / 2 = 50
        // and the result 198 x 98.
        const TPictureFit fit = FitPicture(c.W, c.H, c.w, c.h);
        EXPECT_EQ(fit.left, c.fit.left) << c.w << "x" << c.h;
        EXPECT_EQ(fit.top, c.fit.top) << c.w << "x" << c.h;
        EXPECT_EQ(fit.width, c.fit.width) << c.w << "x" << c.h;
        EXPECT_EQ(fit.height, c.fit.height) << c.w << "x" << c.h;
    }
}

TEST_F(PhotosTest, ARealJpegIsDecodedAndADamagedOneIsRefused)
{
    const QByteArray jpeg = MakeJpeg(8, 4, 200, 20, 30);
    const QString path = m_dir.Root() + u"/r12.jpg"_s;
    {
        // The block closes the file, so all bytes are on disk before the decoder opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }
    TDecodedPicture picture;
    QString reason;
    ASSERT_TRUE(DecodeJpegFile(path, picture, &reason)) << reason.toStdString();
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 4);
    // Three bytes per pixel without padding between the lines, 96 in all. It is an ASSERT because
    // the pixels are indexed next.
    ASSERT_EQ(picture.rgb.size(), 8 * 4 * 3);
    // QByteArray holds char, which can be signed: without the cast 200 would read as -56. JPEG is
    // lossy, hence the margin.
    EXPECT_NEAR(static_cast<unsigned char>(picture.rgb[0]), 200, 8);
    EXPECT_NEAR(static_cast<unsigned char>(picture.rgb[1]), 20, 8);

    EXPECT_FALSE(DecodeJpeg(QByteArray("GIF89a......"), picture, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(DecodeJpeg(jpeg.left(20), picture, &reason)) << "cut inside the header";
    // The picture still held the 96 bytes of the good file before these calls; a refusal must not
    // leave an earlier picture behind.
    EXPECT_TRUE(picture.rgb.isEmpty());

    // A frame header that claims 60000 x 60000 pixels is refused before
    // anything that size is allocated.
    QByteArray huge = jpeg;
    // FF C0 starts the baseline frame header. After the marker come two bytes of length and one of
    // precision, so the height is at offset 5 and the width at 7, each with its high byte first.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    for (int k : { 5, 7 }) {
        // 0xEA60 is 60000.
        huge[sof + k] = char(0xEA);
        huge[sof + k + 1] = char(0x60);
    }
    EXPECT_FALSE(DecodeJpeg(huge, picture, &reason));
    EXPECT_TRUE(reason.contains(u"60000"_s)) << reason.toStdString();
    EXPECT_FALSE(DecodeJpegFile(m_dir.Root() + u"/none.jpg"_s, picture, &reason));
}

TEST_F(PhotosTest, CharacteristicsAreSavedByDifference)
{
    AddRecord(u"FOTOKM"_s, { { 1, Photo("5") }, { 2, u"S20"_s }, { 3, u"060"_s } });
    AddRecord(u"FOTOKM"_s, { { 1, Photo("5") }, { 2, u"L11"_s }, { 3, u"rood"_s } });
    // Photo 6 has the same code S20, to show that saving and deleting for photo 5 stay within that
    // photo.
    AddRecord(u"FOTOKM"_s, { { 1, Photo("6") }, { 2, u"S20"_s }, { 3, u"070"_s } });
    QStringList stored;
    // Also fills stored with the characteristics now on file, against which the save works out
    // what to delete.
    std::vector<TPhotoCharacteristic> rows = LoadPhotoCharacteristics(nullptr, Photo("5"), stored);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, u"L11"_s) << "by code";
    EXPECT_EQ(rows[1].code, u"S20"_s);

    // L11 is dropped, S20 stays and S21 is new with a blank value, so one save has to delete, keep
    // and add.
    rows.erase(rows.begin());
    rows.push_back({ u"S21"_s, QString() });
    ASSERT_TRUE(SavePhotoCharacteristics(nullptr, nullptr, Photo("5"), rows, stored));
    // The second save uses the list the first one was given, and must neither fail nor change the
    // result.
    ASSERT_TRUE(SavePhotoCharacteristics(nullptr, nullptr, Photo("5"), rows, stored)) << "twice";
    rows = LoadPhotoCharacteristics(nullptr, Photo("5"), stored);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, u"S20"_s);
    EXPECT_EQ(rows[1].code, u"S21"_s);
    EXPECT_TRUE(rows[1].value.trimmed().isEmpty()) << "a code with a blank value is kept";
    EXPECT_EQ(CountRecords(u"FOTOKM"_s, 1, Photo("6")), 1) << "another photo's untouched";

    DeletePhotoCharacteristics(nullptr, Photo("5"));
    EXPECT_EQ(CountRecords(u"FOTOKM"_s, 1, Photo("5")), 0);
}

TEST_F(PhotosTest, ProductLocationsAreNumberedInGridOrder)
{
    const QString fh = u"FH    N"_s;
    const QString vba = u"VBA   A"_s;
    ASSERT_TRUE(SaveProductLocationRows(nullptr, nullptr, Nr("7"),
        { { fh, u"A1"_s }, { vba, QString() }, { vba, u"B2"_s }, { fh, u"C3"_s } }));
    const std::vector<TProductLocationRow> rows = LoadProductLocationRows(nullptr, Nr("7"));
    ASSERT_EQ(rows.size(), 3u) << "the row without a code takes no line";
    EXPECT_EQ(rows[1].locationCode.trimmed(), u"B2"_s);
    // Index 2 is searched with the line number in three positions.
    EXPECT_EQ(CountRecords(u"PRODLOC"_s, 2, u"  3"_s), 1);

    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("7"), fh).trimmed(), u"A1"_s)
        << "the lower line";
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("7"), vba).trimmed(), u"B2"_s);
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("7"), u"VRM   X"_s), QString());
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("8"), fh), QString());

    ASSERT_TRUE(SaveProductLocationRows(nullptr, nullptr, Nr("7"), { { vba, u"B2"_s } }));
    EXPECT_EQ(CountRecords(u"PRODLOC"_s, 1, Nr("7")), 1) << "lines 2 and 3 deleted";
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("7"), fh), QString());
    ASSERT_TRUE(SaveProductLocationRows(nullptr, nullptr, Nr("7"), {}));
    EXPECT_EQ(CountRecords(u"PRODLOC"_s, 1, Nr("7")), 0) << "every line removed";
}

} // namespace
