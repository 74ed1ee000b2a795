// The QR text of a delivery note: the header and batch elements with their
// separators, the GLN tables, the batch kinds and texts, the "93" groups of
// sort characteristics; and the text read back from the drawn symbol by an
// independent reader (zbarimg), with FNC1 in the first position.

#include "core/lists.h"
#include "core/tables/processing_log.h"
#include "logistics/delivery_note.h"
#include "logistics/delivery_note_qr.h"
#include "logistics/qr_code.h"
#include "orders/tests/order_test_support.h"
#include "testing/required_tool.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

const QString kDeliveryNoteQrOrder7 = QStringLiteral("001     7");

// The text as it reads with "\F" written as "|".
QString Bars(const QString &text)
{
    return QString(text).replace(QStringLiteral("\\F"), QStringLiteral("|"));
}

class DeliveryNoteQrTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto companies = Open(u"BEDRF"_s);
        companies->SetFieldAndPost(30, u"8712345000003"_s);
        Add(u"PROD"_s, { { 1, u"    101"_s }, { 2, u"  1234"_s }, { 4, u"P"_s } });
        Add(u"PROD"_s, { { 1, u"    102"_s }, { 2, u"  5678"_s }, { 4, u"S"_s } });
    }

    void AddSort(int line, const char *code, const char *value)
    {
        Add(u"ORDSORT"_s,
            { { 1, kDeliveryNoteQrOrder7 }, { 2, N(7, 6) }, { 3, N(line, 3) }, { 4, QString::fromUtf8(code) }, { 5, QString::fromUtf8(value) } });
    }

    // The letter's text: header with the line of batch 1, then each batch
    // with its own line, finished.
    QString Build(const TAanvoerbrief &letter, const QString &adminNumber)
    {
        TQrSources sources;
        sources.AdminNumber = adminNumber;
        auto lines = Open(u"ORDREG"_s);
        TDeliveryNoteQr qr;
        for (int batch = 1; batch <= TAanvoerbrief::kBatchCount; ++batch) {
            const TAanvoerbriefBatch &b = letter.Batch(batch);
            if (!b.InUse()) {
                continue;
            }
            const QString key[2] = { b.OrderKey, b.LineNumber };
            EXPECT_TRUE(lines->FindKeyValues(key));
            if (batch == 1) {
                qr.BuildQrHeader(letter, *lines, sources);
            }
            qr.BuildQrLine(letter, batch, *lines, sources);
        }
        qr.FinishQrText();
        return qr.QrText();
    }

    static void UseBatch(TAanvoerbrief &letter, int batch, int line, int sequence, int packages)
    {
        TAanvoerbriefBatch &b = letter.Batch(batch);
        b.OrderKey = kDeliveryNoteQrOrder7;
        b.LineNumber = N(line, 3);
        b.Sequence = sequence;
        b.Packages = packages;
    }
};

// A clock sale at FloraHolland Naaldwijk: one batch with a minimum price,
// a photo and two sort characteristics besides the quality (INF is left out).
TEST_F(DeliveryNoteQrTest, ClockSaleAtFloraHollandWritesEveryElementInOrder)
{
    AddLine(7, 1,
        { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"12 "_s }, { 36, u"A1"_s },
            { 70, u"12345"_s }, { 91, u"    0.25"_s }, { 93, u"0"_s } });
    AddSort(1, "S20", "060");
    AddSort(1, "S05", "A1 ");
    AddSort(1, "INF", "xyz");
    TAanvoerbrief letter;
    letter.DestAuction = u"FH    "_s;
    letter.DestLocation = u"N"_s;
    letter.LetterNumber = u"012345"_s;
    letter.IsClock = true;
    letter.CartType = u"001"_s;
    letter.Shelves = 12;
    letter.DeliveryDate = QDate(2026, 12, 15);
    UseBatch(letter, 1, 1, 1, 24);

    EXPECT_EQ(Bars(Build(letter, u"  4711"_s)),
        u"2538714231140184001|901001|902001|910012345|903102|9194711|4108713783479070"
          "9111|9143|91612|122612159221|92312|"
          "10A|2401234|9250575|3010|3724|941250|91887123450000030000000012345|93S98A1 "
          "S20060S05A1 "_s);
}

// Vleuten (VBA): letter numbers in their last five digits, the belongs-to
// and distribution-centre elements, a single-stem group batch of a direct
// mediation sale, the group carts and the plant passport.
TEST_F(DeliveryNoteQrTest, VbaDirectGroupBatchWritesItsOwnElements)
{
    AddLine(7, 1,
        { { 6, u"102"_s }, { 10, u"0575"_s }, { 11, u"   5"_s }, { 34, u" 7 "_s },
            { 36, u"B2"_s } });
    TAanvoerbrief letter;
    letter.DestAuction = u"VBA   "_s;
    letter.DestLocation = u"R"_s;
    letter.LetterNumber = u"123456"_s;
    letter.MainLetterNumber = u"120000"_s;
    letter.BelongsTo = u"111111"_s;
    letter.LdcRelation = u"  8800"_s;
    letter.PlantPassport = u"NL-123  "_s;
    letter.IsDirect = true;
    letter.DirectKind = u"MV "_s;
    letter.GroupBatch = true;
    letter.GroupSequence = 2;
    letter.GroupCarts = 3;
    letter.CartType = u"002"_s;
    letter.DeliveryDate = QDate(2027, 1, 4);
    UseBatch(letter, 1, 1, 1, 40);

    EXPECT_EQ(Bars(Build(letter, u"12345"_s)),
        u"2538713783439081001|901001|902001|91023456|903102|91912345|4108713783479087"
          "9112|91220000|913111111|9208800|9142|915SNMVG|9167|"
          "122701049222|9243|917NL-123|"
          "10A|2405678|9250575|305|3740|93S98B2 "_s);
}

// Venlo (VON): an unknown location gives empty GLNs, the batch letter comes
// from its sequence, and six sort characteristics make two "93" elements.
TEST_F(DeliveryNoteQrTest, VonBatchesUseTheirSequenceAndGroupSortsByFive)
{
    AddLine(7, 1,
        { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"3  "_s },
            { 36, u"A1"_s } });
    AddLine(7, 2,
        { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"3  "_s },
            { 36, u"A2"_s } });
    for (const char *code : { "S01", "S02", "S03", "S04", "S05", "S06" }) {
        AddSort(1, code, "001");
    }
    TAanvoerbrief letter;
    letter.DestAuction = u"VON   "_s;
    letter.DestLocation = u"X"_s;
    letter.LetterNumber = u"000777"_s;
    letter.IsClock = true;
    letter.GroupBatch = true;
    letter.GroupCarts = 2;
    letter.CartType = u"001"_s;
    letter.DeliveryDate = QDate(2026, 3, 9);
    UseBatch(letter, 1, 1, 9, 10);
    UseBatch(letter, 2, 2, 10, 5);

    EXPECT_EQ(Bars(Build(letter, u"501"_s)),
        u"253001|901001|902001|910000777|903102|919501|410"
          "9111|9144|915GP|9163|"
          "122603099221|9242|"
          "10I|2401234|9250575|3010|3710|93S98A1 S06001S05001S04001S03001|93S02001S01001|"
          "10J|2401234|9250575|3010|375|93S98A2 "_s);
}

TEST(DeliveryNoteQrTables, GlnsBatchTextsAndSeparators)
{
    EXPECT_EQ(DocumentTypeGln(QStringLiteral("M")), QStringLiteral("8713783453094"));
    EXPECT_EQ(ShipToGln(QStringLiteral("M")), QStringLiteral("4002420001205"));
    EXPECT_EQ(ShipToGln(QStringLiteral("Z")), ShipToGln(QStringLiteral("N")));
    EXPECT_TRUE(DocumentTypeGln(QStringLiteral("Q")).isEmpty());
    EXPECT_TRUE(IsFhBvoVrmAuction(QStringLiteral("BVO   ")));
    EXPECT_FALSE(IsFhBvoVrmAuction(QStringLiteral("FH")));

    TDeliveryNoteQr qr;
    qr.AppendQrElement(0, QStringLiteral("x"));
    qr.AppendQrElement(7, QStringLiteral("y"), true);
    qr.AppendQrElement(32, QStringLiteral("z"), false, false);
    qr.AppendQrElement(2, QStringLiteral("w"));
    EXPECT_EQ(Bars(qr.QrText()), QStringLiteral("253x410y|z901w|"));
    qr.FinishQrText();
    EXPECT_EQ(Bars(qr.QrText()), QStringLiteral("253x410y|z901w"));

    // A "\\F" (or any backslash) inside a value is data, not a separator.
    TDeliveryNoteQr data;
    data.AppendQrElement(2, QStringLiteral("A\\F1"));
    data.AppendQrElement(3, QStringLiteral("B\\"));
    data.AppendQrElement(4, QStringLiteral("C"));
    data.FinishQrText();
    EXPECT_EQ(QrTextFields(data.QrText()),
        (QStringList { QStringLiteral("901A\\F1"), QStringLiteral("902B\\"), QStringLiteral("910C") }));
}

// ---- the drawn symbol, read back by zbarimg ----

struct TReadBack {
    QByteArray data;
    bool gs1 = false;
};

// Saves the picture and lets zbarimg read it: its data and whether the
// symbol is marked GS1 (FNC1 in the first position).
TReadBack ReadWithZbar(const QImage &image, const QString &folder)
{
    const QString path = folder + QStringLiteral("/qr.png");
    EXPECT_TRUE(image.save(path));
    TReadBack back;
    QProcess raw;
    raw.start(QStringLiteral("zbarimg"),
        { QStringLiteral("--nodbus"), QStringLiteral("--raw"), QStringLiteral("-q"),
            QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), path });
    raw.waitForFinished(10000);
    back.data = raw.readAllStandardOutput();
    if (back.data.endsWith('\n')) {
        back.data.chop(1);
    }
    QProcess xml;
    xml.start(QStringLiteral("zbarimg"),
        { QStringLiteral("--nodbus"), QStringLiteral("--xml"), QStringLiteral("-q"), path });
    xml.waitForFinished(10000);
    back.gs1 = xml.readAllStandardOutput().contains("modifiers='GS1'");
    return back;
}

TEST_F(DeliveryNoteQrTest, DrawnSymbolsReadBackAsTheirTextWithFnc1First)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(QStringLiteral("zbarimg")).isEmpty(),
                        "zbarimg (Debian package zbar-tools): the drawn QR codes are not read back");
    AddLine(7, 1,
        { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"12 "_s }, { 36, u"A1"_s },
            { 70, u"12345"_s } });
    for (const char *code : { "S01", "S02", "S03", "S04", "S05", "S06" }) {
        AddSort(1, code, "001");
    }
    const struct {
        const char *auction;
        const char *location;
        bool group;
    } cases[] = { { "FH    ", "N", false }, { "VBA   ", "R", true }, { "VON   ", "X", true } };
    for (const auto &c : cases) {
        TAanvoerbrief letter;
        letter.DestAuction = QString::fromUtf8(c.auction);
        letter.DestLocation = QString::fromUtf8(c.location);
        letter.LetterNumber = u"123456"_s;
        letter.GroupBatch = c.group;
        letter.IsDirect = c.group;
        letter.DirectKind = c.group ? u"VV "_s : QString();
        letter.CartType = u"001"_s;
        letter.DeliveryDate = QDate(2026, 12, 15);
        UseBatch(letter, 1, 1, 1, 24);
        const QString text = Build(letter, u"4711"_s);
        QImage picture(500, 500, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_EQ(QrCodeToBitmap(text, picture, true), 0) << c.auction;
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
        const TReadBack back = ReadWithZbar(picture, m_dir.Root());
        EXPECT_EQ(back.data,
            QString(text).replace(QStringLiteral("\\F"), QStringLiteral("\x1d")).toLatin1())
            << c.auction;
        EXPECT_TRUE(back.gs1) << c.auction;
    }
}

// A backslash of the data is data in the symbol as well: the text keeps it
// doubled, so that the escape translation gives one backslash, and a value
// holding "\F" is no separator. Read from the drawn symbol: the values as
// they were, a function-1 separator only between the fields.
TEST_F(DeliveryNoteQrTest, ABackslashOfTheDataReadsBackFromTheDrawnSymbol)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(QStringLiteral("zbarimg")).isEmpty(),
                        "zbarimg (Debian package zbar-tools): the drawn QR codes are not read back");
    const QByteArray gs("\x1d");
    {
        TDeliveryNoteQr qr;
        qr.AppendQrElement(2, QStringLiteral("A\\F1"));
        qr.AppendQrElement(3, QStringLiteral("B\\"));
        qr.AppendQrElement(4, QStringLiteral("C"));
        qr.FinishQrText();
        QImage picture(500, 500, QImage::Format_RGB32);
        ASSERT_EQ(QrCodeToBitmap(qr.QrText(), picture, true), 0);
        const TReadBack back = ReadWithZbar(picture, m_dir.Root());
        EXPECT_EQ(back.data, QByteArray("901A\\F1") + gs + QByteArray("902B\\") + gs + QByteArray("910C"));
        EXPECT_TRUE(back.gs1);
    }
    // On a delivery note: the plant passport holds one.
    AddLine(7, 1, { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 36, u"A1"_s } });
    TAanvoerbrief letter;
    letter.DestAuction = u"FH    "_s;
    letter.DestLocation = u"N"_s;
    letter.LetterNumber = u"123456"_s;
    letter.CartType = u"001"_s;
    letter.DeliveryDate = QDate(2026, 12, 15);
    letter.PlantPassport = u"NL\\12"_s;
    UseBatch(letter, 1, 1, 1, 24);
    const QString text = Build(letter, u"4711"_s);
    QImage picture(500, 500, QImage::Format_RGB32);
    ASSERT_EQ(QrCodeToBitmap(text, picture, true), 0);
    const TReadBack back = ReadWithZbar(picture, m_dir.Root());
    // The escape translation: "\F" is the separator, "\\" one backslash.
    QByteArray expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            expected += text.at(i + 1) == QLatin1Char('F') ? gs : QByteArray("\\");
            ++i;
        } else {
            expected += text.at(i).toLatin1();
        }
    }
    EXPECT_EQ(back.data, expected);
    EXPECT_TRUE(back.data.contains(QByteArray(QByteArray("NL\\12") + gs))) << back.data.toStdString();
    EXPECT_TRUE(back.gs1);
}

// The picture for the layout printer: slot 3, 500 x 500, from the batches
// whose order line exists; only for clock and direct sales.
TEST_F(DeliveryNoteQrTest, LetterPictureGoesIntoSlotThreeFromTheLinesFound)
{
    AddLine(7, 1,
        { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"12 "_s },
            { 36, u"A1"_s } });
    TAanvoerbrief letter;
    letter.DestAuction = u"FH    "_s;
    letter.DestLocation = u"N"_s;
    letter.LetterNumber = u"012345"_s;
    letter.CartType = u"001"_s;
    letter.DeliveryDate = QDate(2026, 12, 15);
    UseBatch(letter, 1, 1, 1, 24);
    UseBatch(letter, 2, 9, 2, 5); // its line is gone
    TQrSources sources;
    sources.AdminNumber = u"4711"_s;
    TPictList pictures;
    EXPECT_FALSE(
        PutDeliveryNoteQrCode(letter, sources, nullptr, pictures)); // neither clock nor direct
    EXPECT_FALSE(pictures.GetGraphic(kQrPictureSlot).isValid());

    letter.IsClock = true;
    ASSERT_TRUE(PutDeliveryNoteQrCode(letter, sources, nullptr, pictures));
    const QImage picture = pictures.GetGraphic(kQrPictureSlot).value<QImage>();
    ASSERT_EQ(picture.size(), QSize(500, 500));
    // The drawing is checked above without the reader; what it says needs zbarimg.
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(QStringLiteral("zbarimg")).isEmpty(),
                        "zbarimg (Debian package zbar-tools): the drawn QR code is not read back");
    TAanvoerbrief first = letter;
    first.Batch(2).Clear();
    const QByteArray expected = Build(first, u"4711"_s)
                                    .replace(QStringLiteral("\\F"), QStringLiteral("\x1d"))
                                    .toLatin1();
    EXPECT_EQ(ReadWithZbar(picture, m_dir.Root()).data, expected);
}

TEST_F(DeliveryNoteQrTest, AFailedDrawingLeavesTheCrossAndALogLine)
{
    const QString logDir = m_dir.Root() + u"/log"_s;
    ASSERT_TRUE(QDir().mkpath(logDir));
    SetCompanyEdiLogDirProvider([logDir](const QString &) { return logDir; });
    AddLine(7, 1,
        { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"12 "_s },
            { 36, u"A1"_s } });
    AddSort(1, "S20", "[1]"); // a bracket cannot be written in GS1 form
    TAanvoerbrief letter;
    letter.DestAuction = u"FH    "_s;
    letter.DestLocation = u"N"_s;
    letter.IsDirect = true;
    letter.DeliveryDate = QDate(2026, 12, 15);
    UseBatch(letter, 1, 1, 1, 24);
    TPictList pictures;
    ASSERT_TRUE(PutDeliveryNoteQrCode(letter, TQrSources(), nullptr, pictures));
    SetCompanyEdiLogDirProvider({});
    const QImage picture = pictures.GetGraphic(kQrPictureSlot).value<QImage>();
    EXPECT_EQ(picture.pixelColor(250, 250), QColor(Qt::red));
    QFile log(logDir + u"/VERW.LOG"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Failed to draw QRcode-2147024809"));
}

} // namespace
