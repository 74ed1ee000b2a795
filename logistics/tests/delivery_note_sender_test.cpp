// Sending printed delivery notes: the FLOWAV file of a request, the "K"
// stamps with the file that carries the letters, delete messages, and the
// interchange a direct-sales "P" line leaves open.

#include "logistics/delivery_note_sender.h"

#include "logistics/delivery_note_photos.h"
#include "core/tables/dbf_table.h"
#include "edi/tests/flowav_test_support.h"

#include <QDir>
#include <QFile>

#include <string>

#include <gtest/gtest.h>

namespace {

using flowav_test::S;

class DeliveryNoteSenderTest : public flowav_test::WriterTableTest {
protected:
    void SetUp() override
    {
        flowav_test::WriterTableTest::SetUp();
        CurrentCompanyNumber = S("001");
        Add(S("BEDRF"), {{1, S("001")}, {2, S("Kwekerij De Test")}, {17, m_send}, {23, S("12345")}});
        SetField(S("INSTEL"), 7, S("41"));
        Add(S("VEILING"), {{1, S("FH    ")}, {2, S("FloraHolland")}});
        Add(S("VEILING"), {{1, S("VBA   ")}, {2, S("Aalsmeer")}});
        Add(S("LOCATIE"), {{1, S("FH    ")},
                           {2, S("N")},
                           {3, S("Naaldwijk")},
                           {4, S("klok@fh.nl")},
                           {5, S("FLOWAV;WQK")},
                           {8, S("bb@fh.nl")}});
        Add(S("PROD"), {{1, S("     42")}, {2, S("   123")}, {4, S("S")}});
        AddOrder(S("   123"), S("KLK"));
    }

    void AddOrder(const QString &number, const QString &salesMethod)
    {
        Add(S("ORDER"), {{1, S("001")},
                         {2, number},
                         {4, S("   100")},
                         {13, S("FH    N")},
                         {14, salesMethod},
                         {18, S("10-03-26")},
                         {19, S("11-03-26")},
                         {24, S("14:30")},
                         {35, S("003")}});
    }
    void AddLine(const QString &order, const QString &line, const QString &letter, const QString &kind = S(" "))
    {
        Add(S("ORDREG"), {{1, S("001") + order},
                          {2, order},
                          {3, line},
                          {6, S("      42")},
                          {10, S("551")},
                          {11, S("50")},
                          {12, S("10")},
                          {26, kind},
                          {29, letter},
                          {39, S("1")},
                          {56, S(" 1")}});
    }
    void AddCart(const QString &order, const QString &line, const QString &cart, const QString &letter,
                 const QString &status = S(" "))
    {
        Add(S("KARBEL"), {{1, S("001") + order},
                          {2, order},
                          {3, line},
                          {4, S("  1")},
                          {5, cart},
                          {6, S("  4711")},
                          {7, S("10")},
                          {8, S("5")},
                          {9, letter},
                          {10, S(" 1")},
                          {11, S("001")},
                          {12, S("A")},
                          {13, status},
                          {14, letter}});
    }

    TAvbrfVerzendInfo Request(const QString &order, const QString &letter) const
    {
        return TAvbrfVerzendInfo{S("001"), order, letter, QString(), S("FH    N")};
    }

    // Field n of every record of a table, trimmed.
    QStringList Column(const QString &name, int n)
    {
        QStringList values;
        auto table = Open(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next())
            values << table->GetFieldText(n).trimmed();
        return values;
    }

    QStringList Segments(const QString &file)
    {
        return QString::fromLatin1(ReadSendFile(file)).split(S("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(DeliveryNoteSenderTest, ClockLetterIsWrittenAndStampedWithItsFile)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1);

    ASSERT_EQ(sender.WrittenFiles(), QStringList({S("AANVBR-0000000041.TXT")}));
    const QStringList segments = Segments(S("AANVBR-0000000041.TXT"));
    EXPECT_EQ(segments.value(0), S("[recipient]klok@fh.nl"));
    EXPECT_TRUE(segments.contains(S("BGM+102++9'")));
    EXPECT_TRUE(segments.contains(S("PTY+123456+A'")));
    EXPECT_TRUE(segments.contains(S("NAD+MF+12345'")));
    EXPECT_TRUE(segments.contains(S("SGP+0+10'")));
    EXPECT_TRUE(segments.contains(S("GDS+123'")));
    EXPECT_TRUE(segments.contains(S("FTX+ABM++1'")));
    EXPECT_TRUE(segments.contains(S("QTY+52:50'")));
    EXPECT_TRUE(segments.contains(S("EQD+BX+4711+1'"))) << segments.join(S(" ")).toStdString();
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K")}));
    EXPECT_EQ(Column(S("ORDREG"), 57), QStringList({S("K")}));
    EXPECT_EQ(Column(S("ORDREG"), 31), QStringList({S("AANVBR-0000000041.TXT")}));
    EXPECT_EQ(Column(S("ORDREG"), 32), QStringList({S("202603101200")}));
}

TEST_F(DeliveryNoteSenderTest, DeleteMessageClearsTheStatus)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"), S("K"));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 4);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_TRUE(Segments(sender.WrittenFiles().first()).contains(S("BGM+102++3'")));
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("")}));
}

TEST_F(DeliveryNoteSenderTest, ChangedLetterGoesAsAChange)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"), S("Z"));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_TRUE(Segments(sender.WrittenFiles().first()).contains(S("BGM+102++5'")));
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K")}));
}

TEST_F(DeliveryNoteSenderTest, TwoRequestsOfOneOrderGetTwoFiles)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddLine(S("   123"), S("  2"), S("123457"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    AddCart(S("   123"), S("  2"), S("     2"), S("123457"));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456")), Request(S("   123"), S("123457"))}, 1);
    EXPECT_EQ(sender.WrittenFiles(), QStringList({S("AANVBR-0000000041.TXT"), S("AANVBR-0000000042.TXT")}));
    EXPECT_EQ(Column(S("ORDREG"), 31), QStringList({S("AANVBR-0000000041.TXT"), S("AANVBR-0000000042.TXT")}));
}

TEST_F(DeliveryNoteSenderTest, DirectSalesPLineAtTheEndIsStillWrittenAndStamped)
{
    // The only request of the run ends on a "P" line of a direct sale: its
    // interchange stays open for a following request that never comes.
    AddOrder(S("   124"), S("DV "));
    AddLine(S("   124"), S("  1"), S("223456"), S("P"));
    AddCart(S("   124"), S("  1"), S("     1"), S("223456"));
    TAvbrfVerzender sender(nullptr, {Request(S("   124"), S("223456"))}, 1);
    ASSERT_EQ(sender.WrittenFiles(), QStringList({S("AANVBR-0000000041.TXT")}));
    EXPECT_TRUE(Segments(S("AANVBR-0000000041.TXT")).contains(S("PTY+223456+A'")));
    EXPECT_EQ(Segments(S("AANVBR-0000000041.TXT")).last(), S("UNZ+1+0000000041'"));
    EXPECT_EQ(Column(S("ORDREG"), 31), QStringList({S("AANVBR-0000000041.TXT")}));
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K")}));
}

TEST_F(DeliveryNoteSenderTest, DirectSalesPLineSharesTheFileOfTheNextRequest)
{
    AddOrder(S("   124"), S("DV "));
    AddLine(S("   124"), S("  1"), S("223456"), S("P"));
    AddLine(S("   124"), S("  2"), S("223457"), S("L"));
    AddCart(S("   124"), S("  1"), S("     1"), S("223456"));
    AddCart(S("   124"), S("  2"), S("     2"), S("223457"));
    TAvbrfVerzender sender(nullptr, {Request(S("   124"), S("223456")), Request(S("   124"), S("223457"))}, 1);
    ASSERT_EQ(sender.WrittenFiles(), QStringList({S("AANVBR-0000000041.TXT")}));
    const QStringList segments = Segments(S("AANVBR-0000000041.TXT"));
    EXPECT_EQ(segments.filter(S("UNH+")).size(), 2);
    // Both letters carry the file they went in, not one written before.
    EXPECT_EQ(Column(S("ORDREG"), 31), QStringList({S("AANVBR-0000000041.TXT"), S("AANVBR-0000000041.TXT")}));
}

TEST_F(DeliveryNoteSenderTest, OneLetterOnTwoCartsGetsVirtualLetterNumbers)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     2"), S("123456"));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_EQ(Column(S("KARBEL"), 22), QStringList({S(""), S("90001")}));
    const QStringList segments = Segments(sender.WrittenFiles().first());
    EXPECT_EQ(segments.filter(S("EQD+BX+")).size(), 2) << segments.join(S(" ")).toStdString();
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K"), S("K")}));
}

TEST_F(DeliveryNoteSenderTest, EscAfterTheFirstLetterLeavesTheRestUnsentAndWhole)
{
    AddOrder(S("   124"), S("KLK"));
    AddOrder(S("   125"), S("KLK"));
    AddLine(S("   123"), S("  1"), S("123456"));
    AddLine(S("   124"), S("  1"), S("123457"));
    AddLine(S("   125"), S("  1"), S("123458"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    AddCart(S("   124"), S("  1"), S("     2"), S("123457"));
    AddCart(S("   125"), S("  1"), S("     3"), S("123458"));
    QStringList exported;
    TAvbrfSenderServices services;
    services.exportToCentralMailbox = [&exported](const QString &company, const QString &order) {
        exported << company + order;
    };
    // The user presses Esc while the first letter is being written: the
    // busy window's next step finds the stop.
    (*m_interaction)->CancelAtStep(2);
    TAvbrfVerzender sender(nullptr,
                           {Request(S("   123"), S("123456")), Request(S("   124"), S("123457")),
                            Request(S("   125"), S("123458"))},
                           1, services);

    const auto starts = (*m_interaction)->ShownOf(TShownItem::What::ProgressStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, S("Aanmaken EDI-berichten van aanvoerbrieven"));
    EXPECT_EQ((*m_interaction)->ShownOf(TShownItem::What::ProgressFinish).size(), 1u);
    EXPECT_TRUE(sender.Stopped());
    // The first letter went whole, in its own closed file, and is stamped.
    ASSERT_EQ(sender.WrittenFiles(), QStringList({S("AANVBR-0000000041.TXT")}));
    EXPECT_EQ(SendFiles(), QStringList({S("AANVBR-0000000041.TXT")}));
    const QStringList segments = Segments(S("AANVBR-0000000041.TXT"));
    EXPECT_TRUE(segments.contains(S("PTY+123456+A'")));
    EXPECT_TRUE(segments.filter(S("PTY+12345")).size() == 1) << segments.join(S(" ")).toStdString();
    EXPECT_EQ(segments.last(), S("UNZ+1+0000000041'"));
    // The others are untouched, ready for the next run.
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K"), S(""), S("")}));
    EXPECT_EQ(Column(S("ORDREG"), 31), QStringList({S("AANVBR-0000000041.TXT"), S(""), S("")}));
    EXPECT_EQ(Column(S("ORDREG"), 57), QStringList({S("K"), S(""), S("")}));
    EXPECT_EQ(exported, QStringList({S("001   123")}));
}

TEST_F(DeliveryNoteSenderTest, SalesCheckInstalledAtStartUpSeesEveryWrittenLetter)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    QStringList seen;
    DefaultAvbrfSenderServices().letterObserver = [&seen](const TFlowavPartij &letter) {
        seen << letter.letterNumber;
    };
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1);
    DefaultAvbrfSenderServices().letterObserver = nullptr;
    EXPECT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_EQ(seen, QStringList({S("123456")}));
}

TEST_F(DeliveryNoteSenderTest, PrintServerRunsWithoutBusyWindow)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    (*m_interaction)->CancelAtStep(1);
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 16);
    EXPECT_TRUE((*m_interaction)->ShownOf(TShownItem::What::ProgressStart).empty());
    EXPECT_FALSE(sender.Stopped());
    EXPECT_EQ(sender.WrittenFiles().size(), 1);
}

TEST_F(DeliveryNoteSenderTest, PhotoGivesTheImageReference)
{
    SetField(S("BEDRF"), 30, S("8712345000004"));
    SetField(S("PAKKET"), 9, S("J"));
    SetField(S("PAKKET"), 45, S("J"));
    AddLine(S("   123"), S("  1"), S("123456"));
    {
        auto lines = Open(S("ORDREG"));
        lines->SetIndexNr(0);
        lines->First();
        lines->SetFieldAndPost(70, S("77"));
    }
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    QStringList photos;
    TAvbrfSenderServices services;
    services.sendPhoto = [&photos](const TLetterPhoto &photo) {
        photos << photo.auctionCode + QLatin1Char('/') + photo.vbnCode + QLatin1Char('/') + photo.letterNumber
                + QLatin1Char('/') + photo.photoNumber.trimmed() + QLatin1Char('/') + photo.imageReference
                + QLatin1Char('/') + photo.gln;
        return true;
    };
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1, services);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    const QStringList references = Segments(sender.WrittenFiles().first()).filter(S("RFF+IRN:"));
    ASSERT_EQ(references.size(), 1);
    EXPECT_TRUE(references[0].startsWith(S("RFF+IRN:8712345000004"))) << references[0].toStdString();
    EXPECT_TRUE(references[0].endsWith(S("77::1'"))) << references[0].toStdString();
    ASSERT_EQ(photos.size(), 1);
    EXPECT_TRUE(photos[0].startsWith(S("FH    /123/123456/77/8712345000004"))) << photos[0].toStdString();
    EXPECT_TRUE(photos[0].endsWith(S("/8712345000004"))) << photos[0].toStdString();
}

// The photo service itself: the grower's own photo table, the data packet in
// the send folder, FOTOREF only after the packet.
class DeliveryNotePhotoTest : public DeliveryNoteSenderTest {
protected:
    void SetUp() override
    {
        DeliveryNoteSenderTest::SetUp();
        SetField(S("BEDRF"), 30, S("8712345000004"));
        SetField(S("PAKKET"), 9, S("J"));
        m_photos = m_dir.Root() + S("/Fotos/");
        QDir().mkpath(m_photos + S("ROOS"));
        SetField(S("INSTEL"), 52, m_photos);
        {
            auto centres = Open(S("LOCATIE"));
            centres->SetIndexNr(0);
            centres->First();
            centres->Edit();
            centres->SetFieldText(13, S("8713783000007"));
            centres->SetFieldText(14, S("https://beeld.example.nl/service"));
            centres->SetFieldText(15, S("kweker"));
            centres->SetFieldText(16, S("geheim"));
            centres->Post();
        }
        Add(S("KEUZE"), {{1, S("FOTO_TYP")}, {2, S("T1")}, {3, S("Productfoto")}});
        Add(S("KEUZE"), {{1, S("FOTO_SRT")}, {2, S("ROOS")}, {3, S("Rozen")}});
        Add(S("FOTO"), {{1, S("    77")}, {2, S("Avalanche")}, {3, S("avalanche.jpg")}, {4, S("ROOS")}, {5, S("T1")}});
        QFile picture(m_photos + S("ROOS/avalanche.jpg"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("\xFF\xD8\xFF\xD9");
        picture.close();
        AddLine(S("   123"), S("  1"), S("123456"));
        {
            auto lines = Open(S("ORDREG"));
            lines->SetIndexNr(0);
            lines->First();
            lines->SetFieldAndPost(70, S("77"));
        }
        AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
        m_services.sendPhoto = [](const TLetterPhoto &photo) { return SendDeliveryNotePhoto(nullptr, photo); };
    }

    QStringList Packets() const { return QDir(m_send).entryList({S("*.XML")}, QDir::Files, QDir::Name); }
    QStringList ImageReferences(const TAvbrfVerzender &sender)
    {
        return sender.WrittenFiles().isEmpty() ? QStringList()
                                               : Segments(sender.WrittenFiles().first()).filter(S("RFF+IRN:"));
    }

    QString m_photos;
    TAvbrfSenderServices m_services;
};

TEST_F(DeliveryNotePhotoTest, OwnPhotoGoesOutAsDataPacketOnceAndTheLetterNamesIt)
{
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1, m_services);
    const QStringList references = ImageReferences(sender);
    ASSERT_EQ(references.size(), 1) << LoggedMessages().join(S("|")).toStdString();
    ASSERT_EQ(Packets().size(), 1) << SendFiles().join(S(" ")).toStdString();
    const QString packet = QString::fromUtf8(ReadSendFile(Packets().first()));
    for (const QString &element :
         {S("<AGENTEANNR>8713783000007</AGENTEANNR>"), S("<BEDRFEANNR>8712345000004</BEDRFEANNR>"),
          S("<GEBRNAAM>kweker</GEBRNAAM>"), S("<FOTONR>77</FOTONR>"), S("<BRIEFNR>123456</BRIEFNR>"),
          S("<VBNNR>123</VBNNR>"), S("<FOTOTYPE>Productfoto</FOTOTYPE>"), S("<FOTOSOORT>Rozen</FOTOSOORT>"),
          S("avalanche.jpg</FOTOBESTAND>")})
        EXPECT_TRUE(packet.contains(element)) << element.toStdString() << "\n" << packet.toStdString();
    const QString reference = references[0].mid(8).section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(Column(S("FOTOREF"), 1), QStringList({reference}));

    // The next letter with the same photo reference: no second packet, and
    // the letter still names the photo the service has.
    {
        auto carts = Open(S("KARBEL"));
        carts->SetIndexNr(0);
        carts->First();
        carts->SetFieldAndPost(13, S("Z"));
    }
    TAvbrfVerzender again(nullptr, {Request(S("   123"), S("123456"))}, 1, m_services);
    EXPECT_EQ(ImageReferences(again).size(), 1);
    EXPECT_EQ(Packets().size(), 1);
}

// Why a photo cannot go: the test spoils one thing and names the detail line.
struct TPhotoFailure {
    const char *name;
    void (*spoil)(DeliveryNotePhotoTest &t);
    const char *reason;
};

class DeliveryNotePhotoFailureTest : public DeliveryNotePhotoTest,
                                     public ::testing::WithParamInterface<TPhotoFailure> {
public:
    using DeliveryNotePhotoTest::m_photos;
    using DeliveryNotePhotoTest::Open;
};

TEST_P(DeliveryNotePhotoFailureTest, PhotoThatCannotGoLeavesNoReferenceAndSaysWhy)
{
    GetParam().spoil(*this);
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1, m_services);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_TRUE(ImageReferences(sender).isEmpty());
    EXPECT_TRUE(Packets().isEmpty());
    // Not recorded as sent: the next letter offers the photo again.
    EXPECT_EQ(Column(S("FOTOREF"), 1).join(QString()), QString());
    const QString log = LoggedMessages().join(S("|"));
    EXPECT_TRUE(log.contains(
        S("Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto kan daardoor niet verzonden worden.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(S(GetParam().reason))) << log.toStdString();
    // The letter itself went out and is stamped.
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K")}));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, DeliveryNotePhotoFailureTest,
    ::testing::Values(
        TPhotoFailure{"UnknownPhoto",
                      [](DeliveryNotePhotoTest &t) {
                          auto photos = static_cast<DeliveryNotePhotoFailureTest &>(t).Open(S("FOTO"));
                          photos->SetIndexNr(0);
                          photos->First();
                          photos->SetFieldAndPost(1, S("78"));
                      },
                      "Foto 77 staat niet in de fototabel."},
        TPhotoFailure{"FileMissing",
                      [](DeliveryNotePhotoTest &t) {
                          QFile::remove(static_cast<DeliveryNotePhotoFailureTest &>(t).m_photos
                                        + S("ROOS/avalanche.jpg"));
                      },
                      "Fotobestand "},
        TPhotoFailure{"NoPasswordAtTheCentre",
                      [](DeliveryNotePhotoTest &t) {
                          auto centres = static_cast<DeliveryNotePhotoFailureTest &>(t).Open(S("LOCATIE"));
                          centres->SetIndexNr(0);
                          centres->First();
                          centres->SetFieldAndPost(16, S(""));
                      },
                      ""}),
    [](const ::testing::TestParamInfo<TPhotoFailure> &info) { return std::string(info.param.name); });

TEST_F(DeliveryNoteSenderTest, NoStampWithoutAWrittenFile)
{
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    // A folder in the way of the file: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(m_send + S("AANVBR-0000000041.TXT")));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1);
    EXPECT_TRUE(sender.WrittenFiles().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("")}));
    EXPECT_EQ(Column(S("ORDREG"), 31), QStringList({S("")}));
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(
        S("Aanvoerbrief 123456 van order 001-123 is niet verzonden: er is geen EDI-bestand geschreven.")))
        << LoggedMessages().join(S("|")).toStdString();
}

TEST_F(DeliveryNoteSenderTest, RequestsThatAreNotSent)
{
    // Unprinted cart, an auction not in VEILING, no address at the centre.
    AddLine(S("   123"), S("  1"), S("123456"));
    Add(S("KARBEL"), {{1, S("001   123")}, {3, S("  1")}, {5, S("     1")}, {9, S("123456")}, {10, S(" 1")},
                      {11, S("001")}, {12, S(" ")}, {14, S("123456")}});
    TAvbrfVerzender unprinted(nullptr, {Request(S("   123"), S("123456"))}, 1);
    EXPECT_TRUE(unprinted.WrittenFiles().isEmpty());
    TAvbrfVerzender unknownAuction(nullptr, {TAvbrfVerzendInfo{S("001"), S("   123"), S("123456"), QString(),
                                                               S("PLA   N")}},
                                   1);
    EXPECT_TRUE(unknownAuction.WrittenFiles().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("")}));
    EXPECT_TRUE(SendFiles().isEmpty());
}

TEST_F(DeliveryNoteSenderTest, ModeThirteenWritesOnlyDecorumDeletions)
{
    SetField(S("BEDRF"), 55, S("900"));
    Add(S("RELATIE"), {{1, S("   100")}, {35, S("J")}});
    Add(S("RELATIE"), {{1, S("   900")}, {3, S("Decorum")}, {12, S("decorum@partner.nl")}});
    Add(S("ORDREG"), {{1, S("001   123")}, {3, S("  1")}, {6, S("      42")}, {11, S("5")}, {12, S("2")},
                      {41, S("L")}, {53, S("J")}, {54, S("V")}});
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"), S("K"));
    TAvbrfVerzender sender(nullptr, {TAvbrfVerzendInfo{S("001"), S("   123"), QString(), QString(), S("FH    N")}}, 13);
    EXPECT_TRUE(sender.WrittenFiles().isEmpty());
    EXPECT_EQ(SendFiles(), QStringList({S("D-000001.TXT")}));
    EXPECT_TRUE(ReadSendFile(S("D-000001.TXT")).contains(",-10,2,")) << ReadSendFile(S("D-000001.TXT")).constData();
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({S("K")}));
}

TEST_F(DeliveryNoteSenderTest, MissingSendFolderSendsNothing)
{
    SetField(S("BEDRF"), 17, S(""));
    AddLine(S("   123"), S("  1"), S("123456"));
    AddCart(S("   123"), S("  1"), S("     1"), S("123456"));
    TAvbrfVerzender sender(nullptr, {Request(S("   123"), S("123456"))}, 1);
    EXPECT_TRUE(sender.WrittenFiles().isEmpty());
    EXPECT_TRUE(MessageWindows().join(S("|")).contains(S("Geen of ongeldige map opgegeven voor te verzenden berichten")))
        << MessageWindows().join(S("|")).toStdString();
}

} // namespace
